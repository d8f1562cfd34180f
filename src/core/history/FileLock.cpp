#include "history/FileLock.h"

#include "base/TextFile.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileLock::lock(int timeoutMs)
{
    if (isLocked())
        return true;
    const QByteArray name = QFile::encodeName(m_path);
    QElapsedTimer clock;
    clock.start();
    useconds_t pause = 500;
    for (;;) {
        // Only a regular file is a lock: opened without waiting, so a named pipe in its place
        // cannot hold the program up, and refused with its path when it is anything else.
        m_error = lockFileProblem(m_path);
        if (!m_error.isEmpty())
            return false;
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
        if (fd < 0) {
            m_error = errno == ENXIO ? lockFileProblem(m_path) : systemErrorText(errno);
            return false;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            m_error = lockFileProblem(m_path);
            if (m_error.isEmpty())
                m_error = QStringLiteral("the lock file %1 cannot be used: it is not a regular file").arg(m_path);
            ::close(fd);
            return false;
        }
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            if (e == EINTR)
                continue;
            if (e != EWOULDBLOCK || clock.elapsed() >= timeoutMs) {
                m_error = e == EWOULDBLOCK ? QStringLiteral("%1 stays locked by another program").arg(m_path)
                                           : systemErrorText(e);
                ::close(fd);
                return false;
            }
            ::usleep(pause);
            pause = std::min<useconds_t>(pause * 2, 8000);
        }
        // The holder before may have removed the lock file on release while this one waited on
        // it; a lock on a removed file guards nothing, so take the one now at the path instead.
        struct stat held {}, current {};
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &current) == 0 && held.st_dev == current.st_dev
            && held.st_ino == current.st_ino) {
            m_fd = fd;
            m_error.clear();
            return true;
        }
        ::close(fd);
    }
}

void FileLock::unlock()
{
    if (!isLocked())
        return;
    // Removed while still held: a waiter that then gets the lock sees the file gone and retries.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}
