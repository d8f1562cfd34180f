#include "support/ProgrammerRunLog.h"

#include "base/TextFile.h"
#include "session/ModuleSession.h"

#include <QDateTime>
#include <QDir>

#include <unistd.h>

namespace runlog {

QString folder(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("/programmer-runs");
}

QStringList runFiles(const QString &dataFolder)
{
    const QDir dir(folder(dataFolder));
    QStringList paths;
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files | QDir::NoSymLinks, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

QString endWords(const RunEnd &end)
{
    if (end.timedOut)
        return QStringLiteral("stopped: no answer within the time limit");
    if (end.exitCode)
        return QStringLiteral("exit status %1").arg(*end.exitCode);
    if (end.verdict.kind == programmer::RunVerdict::CouldNotStart)
        return QStringLiteral("not started");
    return QStringLiteral("stopped");
}

QString runText(const QStringList &command, const QString &output, const RunEnd &end, double seconds)
{
    QString text = QStringLiteral("$ ") + command.join(u' ') + u'\n' + output;
    if (!text.endsWith(u'\n'))
        text += u'\n';
    return text + QStringLiteral("[%1, %2 s]\n").arg(endWords(end)).arg(seconds, 0, 'f', 1);
}

} // namespace runlog

ProgrammerRunLog::ProgrammerRunLog(ModuleSession &session) : QObject(&session), session_(session)
{
    connect(&session.runs(), &SessionRuns::runStarted, this, [this](const QStringList &command) {
        command_ = command;
        output_.clear();
        since_.start();
    });
    connect(&session.runs(), &SessionRuns::outputAppended, this, [this](const QString &chunk) {
        if (output_.size() < runlog::kKeptOutputChars)
            output_ += chunk.left(runlog::kKeptOutputChars - output_.size());
    });
    connect(&session.runs(), &SessionRuns::runEnded, this, &ProgrammerRunLog::ended);
}

void ProgrammerRunLog::ended(const RunEnd &end)
{
    if (!since_.isValid())
        return; // a run that started before the log watched
    const double seconds = since_.elapsed() / 1000.0;
    since_.invalidate();
    QString output = output_;
    if (output.size() >= runlog::kKeptOutputChars)
        output += QStringLiteral("\n[the output goes on; its first %1 characters are kept]\n").arg(runlog::kKeptOutputChars);
    const QString dir = runlog::folder(session_.backupsAndLog().dataFolder());
    if (!QDir().mkpath(dir))
        return; // the session says when its data folder cannot be made
    // Named by the time and this process, so the names sort oldest first.
    const QString name = QStringLiteral("%1-%2-%3.txt")
                             .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'")))
                             .arg(::getpid())
                             .arg(++written_, 4, 10, QChar(u'0'));
    AtomicFileWriter writer(dir + u'/' + name);
    // A log worth nothing after a crash: not synced.
    if (!writer.open() || !writer.write(runlog::runText(command_, output, end, seconds).toUtf8())
        || !writer.commit(AtomicFileWriter::Sync::Skip))
        return;
    const QStringList files = runlog::runFiles(session_.backupsAndLog().dataFolder());
    for (qsizetype i = 0; i + runlog::kKeptRuns < files.size(); ++i)
        removeFile(files[i]);
}
