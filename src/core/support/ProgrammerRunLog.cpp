#include "support/ProgrammerRunLog.h"

#include "base/TextFile.h"
#include "session/ModuleSession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEvent>

#include <algorithm>
#include <utility>

#include <unistd.h>

namespace runlog {

QString folder(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("/programmer-runs");
}

QStringList runFiles(const QString &dataFolder)
{
    // Matched by hand: a name filter would build a regular expression at every call.
    QStringList paths;
    for (QDirIterator it(folder(dataFolder), QDir::Files | QDir::NoSymLinks); it.hasNext();)
        if (const QString path = it.next(); path.endsWith(QLatin1StringView(".txt")))
            paths.append(path);
    std::sort(paths.begin(), paths.end());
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

ProgrammerRunLog::~ProgrammerRunLog() { writeWaiting(); }

void ProgrammerRunLog::ended(const RunEnd &end)
{
    if (!since_.isValid())
        return; // a run that started before the log watched
    const double seconds = since_.elapsed() / 1000.0;
    since_.invalidate();
    QString output = output_;
    if (output.size() >= runlog::kKeptOutputChars)
        output += QStringLiteral("\n[the output goes on; its first %1 characters are kept]\n").arg(runlog::kKeptOutputChars);
    waiting_.append({session_.backupsAndLog().dataFolder(), QDateTime::currentDateTimeUtc(), ++written_,
                     runlog::runText(command_, output, end, seconds)});
    // Posted at low priority behind the repaint the run's result asked for, so the file costs
    // the technician no wait.
    if (waiting_.size() == 1)
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
}

bool ProgrammerRunLog::event(QEvent *event)
{
    if (event->type() != QEvent::User)
        return QObject::event(event);
    writeWaiting();
    return true;
}

void ProgrammerRunLog::writeWaiting()
{
    for (const RunFile &run : std::exchange(waiting_, {})) {
        const QString dir = runlog::folder(run.dataFolder);
        if (!QDir().mkpath(dir))
            continue; // the session says when its data folder cannot be made
        // Named by the run's end and this process, so the names sort oldest first.
        const QString name = QStringLiteral("%1-%2-%3.txt")
                                 .arg(run.ended.toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'")))
                                 .arg(::getpid())
                                 .arg(run.number, 4, 10, QChar(u'0'));
        AtomicFileWriter writer(dir + u'/' + name);
        // A log worth nothing after a crash: not synced.
        if (!writer.open() || !writer.write(run.text.toUtf8()) || !writer.commit(AtomicFileWriter::Sync::Skip))
            continue;
        const QStringList files = runlog::runFiles(run.dataFolder);
        for (qsizetype i = 0; i + runlog::kKeptRuns < files.size(); ++i)
            removeFile(files[i]);
    }
}
