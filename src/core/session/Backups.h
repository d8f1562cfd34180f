#pragma once
// Image backups: every image read from a module and every image sent to one, kept as the same
// Intel HEX text the programmer is given, one folder per serial number:
// <data>/Halvorix/backups/<serial>/20261223T140327Z-read.hex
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
    // serial holds the same cells. Folders are created only here.
    BackupSaved store(const EepromImage &image, const QString &kind, const QDateTime &time) const;
    // The serial's backups, newest first; an unreadable folder lists none.
    QList<Backup> list(int serial) const;
    // The serial numbers that have a folder, in ascending order.
    QList<int> serials() const;

    static QString fileName(const QDateTime &time, const QString &kind);

private:
    QString folder(int serial) const;
    QString root_;
};

// Reads a backup (or any hex file) strictly; the fault names the file. Files over 64 KB are
// refused unread.
struct BackupRead {
    std::optional<EepromImage> image;
    QString fault; // "The backup <path> cannot be used: line 3: checksum error (...)"
};
BackupRead readBackupFile(const QString &path);
