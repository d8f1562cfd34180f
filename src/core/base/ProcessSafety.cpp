#include "base/ProcessSafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <csignal>

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

std::optional<QString> homeFolderProblem()
{
    const QString home = QFile::decodeName(qgetenv("HOME"));
    const QString keeps = QStringLiteral("Halvorix keeps its files there and cannot run without it.");
    if (home.isEmpty())
        return QStringLiteral("The home folder is not set (HOME is empty). %1").arg(keeps);
    if (!QDir::isAbsolutePath(home))
        return QStringLiteral("The home folder \"%1\" (HOME) is not an absolute path. %2").arg(home, keeps);
    const QFileInfo info(home);
    if (!info.exists())
        return QStringLiteral("The home folder %1 (HOME) does not exist. %2").arg(home, keeps);
    if (!info.isDir())
        return QStringLiteral("The home folder %1 (HOME) is not a folder. %2").arg(home, keeps);
    return std::nullopt;
}

InstanceLock::InstanceLock(const QString &path) : path_(path), lock_(path)
{
    // Only a dead holder makes the lock stale. With the default of 30 s, a lock file older than
    // that counts as stale too, and only the native lock QLockFile also keeps on the file (not
    // given on every network file system) would stop a second program taking it from one that
    // has simply been running longer.
    lock_.setStaleLockTime(0);
}

QString InstanceLock::defaultPath()
{
    return QDir::homePath() + QStringLiteral("/.halvorix.lock");
}

bool InstanceLock::tryLock()
{
    if (lock_.isLocked())
        return true;
    const bool locked = lock_.tryLock(0);
    error_ = lock_.error();
    return locked;
}

void InstanceLock::unlock()
{
    lock_.unlock();
    error_ = QLockFile::NoError;
}

std::optional<InstanceLock::Holder> InstanceLock::holder() const
{
    Holder holder;
    if (!lock_.getLockInfo(&holder.pid, &holder.host, &holder.program))
        return std::nullopt;
    return holder;
}

QString InstanceLock::problem() const
{
    switch (error_) {
    case QLockFile::NoError:
        return {};
    case QLockFile::LockFailedError:
        break;
    case QLockFile::PermissionError:
        return QStringLiteral("Halvorix cannot create its lock file %1: permission denied.").arg(path_);
    case QLockFile::UnknownError:
        return QStringLiteral("Halvorix cannot create its lock file %1.").arg(path_);
    }
    const QString onlyOne = QStringLiteral("Only one may run at a time; close it and start again.");
    const std::optional<Holder> who = holder();
    if (!who)
        return QStringLiteral("Another Halvorix program is running for this account (lock file %1). %2")
            .arg(path_, onlyOne);
    const QString where = who->host.isEmpty() || who->host == QSysInfo::machineHostName()
                              ? QString()
                              : QStringLiteral(" on %1").arg(who->host);
    return QStringLiteral("Another Halvorix program is running for this account: %1, process %2%3 (lock file %4). %5")
        .arg(who->program.isEmpty() ? QStringLiteral("unnamed") : who->program)
        .arg(who->pid)
        .arg(where, path_, onlyOne);
}
