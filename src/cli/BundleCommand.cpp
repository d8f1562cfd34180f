#include "BundleCommand.h"

#include "ExitCode.h"
#include "ProgrammerChoice.h"

#include "base/ProcessSafety.h"
#include "report/ShopSettings.h"
#include "session/ModuleSession.h"
#include "support/SupportBundle.h"

#include <QEventLoop>
#include <cstdio>

namespace {

QString askVersion(ModuleSession &session, const QString &programmer)
{
    programmer::VersionQuery query(session.programmerQueue());
    programmer::ProgrammerCheck check;
    QEventLoop loop;
    QObject::connect(&query, &programmer::VersionQuery::answered, &loop, [&](const programmer::ProgrammerCheck &answer) {
        check = answer;
        loop.quit();
    });
    query.start(programmer, toolHowToChoose());
    loop.exec();
    return bundle::versionAnswer(programmer, check);
}

} // namespace

int bundleCommand(const Request &request)
{
    ModuleSession session;
    bundle::Sources sources{session.files().historyFile, session.backupsAndLog().dataFolder(), programSettingsFile(), request.serial, {}};
    // The programmer is asked only while no other program of ours uses it.
    InstanceLock lock;
    if (!lock.tryLock())
        sources.programmerVersion = QStringLiteral("Not asked: %1\n").arg(lock.problem());
    else if (const std::optional<Failure> failure = chooseProgrammer(session, request.simulate))
        sources.programmerVersion = QStringLiteral("Not asked: %1\n").arg(failure->message);
    else
        sources.programmerVersion = askVersion(session, session.programmerPick().path());

    const QList<bundle::Entry> entries = bundle::collect(sources);
    QString error;
    if (!bundle::save(request.bundleFile, entries, &error)) {
        std::fputs(qPrintable(QStringLiteral("The support bundle %1 was not written: %2\n").arg(request.bundleFile, error)),
                   stderr);
        return ExitFile;
    }
    std::fwrite(entries.first().bytes.constData(), 1, size_t(entries.first().bytes.size()), stdout);
    std::fputs(qPrintable(QStringLiteral("Written: %1\n").arg(request.bundleFile)), stderr);
    return ExitSuccess;
}
