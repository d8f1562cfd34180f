#pragma once
// Image backups: every image read from a module and every image sent to one, kept as the same
// Intel HEX text the programmer is given, one folder per serial number:
// <data>/Halvorix/backups/<serial>/20261223T140327Z-read.hex
#include "base/FileStamp.h"
#include "eeprom/EepromImage.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct Backup {
    QString path;
    QDateTime time; // UTC, from the file name
    QString kind;   // "read" or "sent"
};

struct BackupSaved {
    enum Result { Stored, SameAsNewest, Failed };
    Result result = Failed;
    QString path;  // Stored: the file written
    QString error; // Failed: what went wrong, naming the file or folder
};

class BackupStore
{
public:
    // root: the folder holding one folder per serial number.
    explicit BackupStore(QString root) : root_(std::move(root)) {}
    const QString &root() const { return root_; }

    // Writes the image's backup atomically, unless kind is "read" and the newest backup of the
    // serial holds the same cells. The newest is the newest readable one up to `time`; one dated
    // later (the clock was set back) that holds the same cells counts too. Folders are created
    // only here.
    BackupSaved store(const EepromImage &image, const QString &kind, const QDateTime &time) const;
    // The serial's backups, newest first: regular files named as backups (not links, pipes or
    // devices); an unreadable folder lists none.
    QList<Backup> list(int serial) const;
    // The serial numbers that have a folder, in ascending order.
    QList<int> serials() const;

    static QString fileName(const QDateTime &time, const QString &kind);
    QString folder(int serial) const;

private:
    QString root_;
};

// The backup a session wrote or found last. While its file is there unchanged it is the newest
// of its serial (nothing else writes backups while the session holds the lock), so a read of
// the same cells again is kept by it without listing and reading the folder.
class LastBackup
{
public:
    void remember(const BackupSaved &saved, const EepromImage &image);
    void forget() { path_.clear(); }
    // The image's cells are the remembered backup's, which is still in the store's folder with
    // the size and time it had.
    bool holds(const EepromImage &image, const BackupStore &store) const;

private:
    QString path_;
    EepromImage image_{};
    FileStamp stamp_;
};

// Reads a backup (or any hex file) strictly; the fault names the file. Files over 64 KB are
// refused unread, and no more than that is ever read; what is not a regular file is refused
// without waiting on it.
struct BackupRead {
    std::optional<EepromImage> image;
    QString fault;          // "The backup <path> cannot be used: line 3: checksum error (...)"
    QStringList unwritten;  // what else the file holds that is not written, one line each
};
BackupRead readBackupFile(const QString &path);
// The same for a hex file that is not a backup: "The file <path> cannot be used: ...".
BackupRead readImageFile(const QString &path);
