#pragma once
// The advisory lock writers of one file hold from reading its old content to replacing it, so
// two programs adding to the file at once cannot lose each other's change. It is a lock file
// beside the file, locked with flock(): the system releases it when the process dies. The lock
// file is removed on release, so none is left beside the file afterwards.
#include <QString>

class FileLock
{
public:
    explicit FileLock(const QString &lockPath) : m_path(lockPath) {}
    ~FileLock() { unlock(); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Waits up to timeoutMs for the lock; false when it could not be had (error() says why).
    bool lock(int timeoutMs);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    QString error() const { return m_error; }

private:
    QString m_path;
    int m_fd = -1;
    QString m_error;
};

// The lock file writers of `path` share.
inline QString lockPathFor(const QString &path)
{
    return path + QStringLiteral(".lock");
}
