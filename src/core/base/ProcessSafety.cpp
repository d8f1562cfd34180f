#include "base/ProcessSafety.h"

#include "base/SystemLog.h"
#include "base/TextFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

InstanceLock::InstanceLock(const QString &path) : path_(path) {}

QString InstanceLock::defaultPath()
{
    return QDir::homePath() + QStringLiteral("/.halvorix.lock");
}

QString InstanceLock::notALockFile() const
{
    // Opened as it is, a named pipe in the lock file's place would hold this start up, a link to
    // a device never end; a folder or a link is never removed. Each is refused with its path.
    const QByteArray name = QFile::encodeName(path_);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("Halvorix cannot take its lock: %1 is a folder. Remove that folder and start again.").arg(path_);
    if (const QString problem = lockFileProblem(path_); !problem.isEmpty())
        return QStringLiteral("Halvorix cannot take its lock: %1. Remove it and start again.").arg(problem);
    if (S_ISLNK(st.st_mode)) {
        const QString target = QFileInfo(path_).symLinkTarget();
        return QFileInfo::exists(path_)
                   ? QStringLiteral("Halvorix cannot take its lock: %1 is a link to %2. Remove the link and start again.")
                         .arg(path_, target)
                   : QStringLiteral("Halvorix cannot take its lock: %1 is a link to %2, which does not exist. "
                                    "Remove the link and start again.")
                         .arg(path_, target);
    }
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("Halvorix cannot take its lock: %1 is not a regular file. Remove it and start again.")
            .arg(path_);
    return {};
}

bool InstanceLock::tryLock()
{
    if (isLocked())
        return true;
    refusal_ = Refusal::None;
    blocked_ = notALockFile();
    if (!blocked_.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path_);
    // A holder that releases removes the file while it still holds it: a lock taken on a file
    // that is no longer at the path guards nothing, so the one there now is taken instead.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
        if (fd < 0) {
            const int e = errno;
            blocked_ = notALockFile(); // made meanwhile
            refusal_ = e == EACCES || e == EPERM || e == EROFS ? Refusal::Permission : Refusal::Unknown;
            return false;
        }
        struct stat held {}, current {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            blocked_ = notALockFile();
            refusal_ = Refusal::Unknown;
            return false;
        }
        int locked;
        while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            const int e = errno;
            ::close(fd);
            if (e == EWOULDBLOCK) {
                refusal_ = Refusal::Held;
                return false;
            }
            // The file is there, but its file system keeps no locks (a network home whose lock
            // service does not answer, say): the system's reason is said, not "cannot create".
            blocked_ = QStringLiteral("Halvorix cannot lock its lock file %1 (%2), so it cannot make sure that "
                                      "only one copy runs.")
                           .arg(path_, systemErrorText(e));
            return false;
        }
        if (::stat(name.constData(), &current) != 0 || current.st_dev != held.st_dev || current.st_ino != held.st_ino) {
            ::close(fd);
            continue;
        }
        // The holder's name, as QLockFile writes it; not synced, since after a crash nothing
        // holds the lock whatever the file says. Written over what a dead holder left, then cut
        // to its length: a file cut to nothing would be flushed to the disk when it is closed.
        const QByteArray info = QByteArray::number(qint64(::getpid())) + '\n'
                                + QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName().toUtf8()
                                + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
        if (::pwrite(fd, info.constData(), size_t(info.size()), 0) != info.size() || ::ftruncate(fd, info.size()) != 0)
            systemLog(QStringLiteral("Lock: the holder could not be named in %1: %2\n").arg(path_, systemErrorText(errno)));
        fd_ = fd;
        return true;
    }
    refusal_ = Refusal::Held;
    return false;
}

void InstanceLock::unlock()
{
    if (isLocked()) {
        // Removed while still held, and only when it is still this lock's file.
        const QByteArray name = QFile::encodeName(path_);
        struct stat held {}, current {};
        if (::fstat(fd_, &held) == 0 && ::stat(name.constData(), &current) == 0 && current.st_dev == held.st_dev
            && current.st_ino == held.st_ino)
            ::unlink(name.constData());
        ::close(fd_);
        fd_ = -1;
    }
    refusal_ = Refusal::None;
    blocked_.clear();
}

std::optional<InstanceLock::Holder> InstanceLock::holder() const
{
    Holder holder;
    if (!QLockFile(path_).getLockInfo(&holder.pid, &holder.host, &holder.program))
        return std::nullopt;
    return holder;
}

QString InstanceLock::problem() const
{
    if (!blocked_.isEmpty())
        return blocked_;
    switch (refusal_) {
    case Refusal::None:
        return {};
    case Refusal::Held:
        break;
    case Refusal::Permission:
        return QStringLiteral("Halvorix cannot create its lock file %1: permission denied.").arg(path_);
    case Refusal::Unknown:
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

namespace {

// The start time (in clock ticks since boot) of a live process, one that leads its process group
// when asked; nothing for a process that is gone or a zombie (its parent gone, nobody may reap
// it). With the time a recorded group is not mistaken for another that got its id later.
std::optional<qint64> processStart(qint64 pid, bool leadingItsGroup)
{
    FileReader stat(QStringLiteral("/proc/%1/stat").arg(pid));
    char buffer[1024];
    const qsizetype n = stat.ok() ? stat.read(buffer, sizeof buffer) : -1;
    if (n <= 0)
        return std::nullopt;
    // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
    const QByteArrayView text(buffer, n);
    const qsizetype close = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.sliced(close + 1).toByteArray().simplified().split(' ');
    if (close < 0 || fields.size() < 20 || fields[0] == "Z" || fields[0] == "X"
        || (leadingItsGroup && fields[2].toLongLong() != pid))
        return std::nullopt;
    return fields[19].toLongLong();
}

} // namespace

void InstanceLock::recordProgrammer(qint64 group, const QString &path)
{
    // Just started, the child may not have made its group yet: its start time is what counts.
    const std::optional<qint64> start = processStart(group, false);
    if (!isLocked() || !start)
        return;
    const QByteArray line = QStringLiteral("%1\t%2\t%3\t%4\n")
                                .arg(group)
                                .arg(*start)
                                .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate), path)
                                .toUtf8();
    // Not synced: a machine that stops takes the programmer with it.
    AtomicFileWriter record(programmerPath());
    if (!(record.open() && record.write(line) && record.commit(AtomicFileWriter::Sync::Skip)))
        systemLog(QStringLiteral("Lock: the programmer's process group %1 could not be recorded in %2: %3\n")
                      .arg(group)
                      .arg(programmerPath(), record.error()));
}

void InstanceLock::clearProgrammer()
{
    if (isLocked())
        ::unlink(QFile::encodeName(programmerPath()).constData());
}

std::optional<InstanceLock::Programmer> InstanceLock::runningProgrammer()
{
    const Utf8Bytes read = readUtf8Prefix(programmerPath(), kLockFileMaxBytes);
    if (!read.ok())
        return std::nullopt;
    const QStringList fields = QString::fromUtf8(read.bytes).trimmed().split(u'\t');
    Programmer programmer;
    programmer.group = fields.value(0).toLongLong();
    programmer.since = QDateTime::fromString(fields.value(2), Qt::ISODate);
    programmer.path = fields.value(3);
    // A programmer that has ended (or a record that names none) is history: removed.
    const std::optional<qint64> start = programmer.group > 0 ? processStart(programmer.group, true) : std::nullopt;
    if (!start || *start != fields.value(1).toLongLong()) {
        clearProgrammer();
        return std::nullopt;
    }
    return programmer;
}

bool InstanceLock::waitForProgrammer(int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (runningProgrammer()) {
        if (waited.elapsed() >= limitMs)
            return false;
        ::usleep(50000);
    }
    return true;
}

QString InstanceLock::programmerWaitText(const Programmer &programmer)
{
    return QStringLiteral("Waiting for the programmer a Halvorix program that has ended left writing the module "
                          "(process group %1)...")
        .arg(programmer.group);
}

QString InstanceLock::programmerBusyText(const Programmer &programmer)
{
    return QStringLiteral("The programmer is still writing the module for a Halvorix program that has ended: %1, "
                          "process group %2, started %3. Nothing reads or writes the module until it ends; "
                          "wait for it, then start again.")
        .arg(programmer.path.isEmpty() ? QStringLiteral("pk2cmd") : programmer.path)
        .arg(programmer.group)
        .arg(programmer.since.isValid() ? programmer.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                        : QStringLiteral("at an unknown time"));
}
