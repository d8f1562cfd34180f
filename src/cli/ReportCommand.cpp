/*
 * Hands the report request to a separate program, waits for it and passes its exit code through
 * unchanged.
 */
#include "ReportCommand.h"

#include "ExitCode.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

int reportCommand(const Request &request)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/halvorix-report");
    // The serial is dereferenced unchecked, so the request must carry one by now; notes are
    // optional and passed on only when given.
    QStringList arguments{QStringLiteral("--serial"), QString::number(*request.serial), QStringLiteral("--pdf"),
                          request.pdf};
    if (request.notes)
        arguments << QStringLiteral("--notes") << *request.notes;
    QProcess report;
    report.setProcessChannelMode(QProcess::ForwardedChannels);
    report.start(program, arguments);
    QString problem;
    // The -1 waits without limit, where the default would give up after 30 seconds; the command's
    // deadline is not consulted here.
    if (!report.waitForStarted())
        problem = QStringLiteral("Cannot run the report program %1: %2").arg(program, report.errorString());
    else if (!report.waitForFinished(-1) || report.exitStatus() != QProcess::NormalExit)
        problem = QStringLiteral("The report program %1 ended abnormally.").arg(program);
    if (problem.isEmpty())
        return report.exitCode();
    std::fputs(qPrintable(problem + u'\n'), stderr);
    return ExitFile;
}
