#include "FileLosses.h"

#include "ExitCode.h"

#include <cstdio>

namespace {

void say(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
}

} // namespace

FileLosses::FileLosses(ModuleSession &session)
{
    backups_ = QObject::connect(&session.backupsAndLog(), &BackupsAndLog::backupProblem, &session,
                     [](const QString &text) { say(QStringLiteral("Backup not kept: %1.").arg(text)); });
    log_ = QObject::connect(&session.backupsAndLog(), &BackupsAndLog::logProblem, &session, [this](const QString &text) {
        logLineLost_ = true;
        say(QStringLiteral("Write outcome not logged: %1.").arg(text));
    });
}

FileLosses::~FileLosses()
{
    // The log handler captures this object while the session owns the connection, so it must be
    // cut here.
    QObject::disconnect(backups_);
    QObject::disconnect(log_);
}

int FileLosses::exitStatus(int commandStatus) const
{
    return logLineLost_ && commandStatus == ExitSuccess ? ExitFile : commandStatus;
}
