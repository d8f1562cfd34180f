#include "base/RuntimeFolder.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

void provideRuntimeFolder()
{
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const struct passwd *user = getpwuid(getuid());
    const QString name = user ? QString::fromLocal8Bit(user->pw_name) : QString::number(getuid());
    provideRuntimeFolder(QDir::tempPath() + QStringLiteral("/runtime-") + name);
#endif
}

bool provideRuntimeFolder(const QString &folder)
{
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return qEnvironmentVariable("XDG_RUNTIME_DIR") == folder;
    const QByteArray path = QFile::encodeName(folder);
    mkdir(path.constData(), 0700); // it may be there from an earlier start
    // Only a real folder of this user's own, never a link someone else put in its place.
    struct stat st {};
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && chmod(path.constData(), 0700) != 0)
        return false;
    qputenv("XDG_RUNTIME_DIR", path);
    return true;
#else
    Q_UNUSED(folder)
    return false;
#endif
}
