/*
 * Builds a file's stamp from a single stat call, so identity, size and time come from one look at
 * the file, and gives none when that call fails.
 */
#include "base/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

std::optional<FileStamp> FileStamp::of(const QString &path, Links links)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    const int result = links == Links::Follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st);
    if (result != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                     qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}
