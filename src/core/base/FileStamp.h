#pragma once
// What one stat says about a file: which file it is (device, inode), its size and the time it
// was last written, to the nanosecond. Two equal stamps mean the file was neither replaced nor
// written in between, so what was read from it still holds.
#include <QString>
#include <QtGlobal>

#include <optional>

struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp &) const = default;

    enum class Links { Follow, AreNone };
    // The stamp of the regular file at the path; none for anything else, and with AreNone for a
    // link too (it is not followed).
    static std::optional<FileStamp> of(const QString &path, Links links);
};
