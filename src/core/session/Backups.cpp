#include "session/Backups.h"

#include "base/TextFile.h"
#include "eeprom/FieldMap.h"
#include "eeprom/HexReader.h"
#include "eeprom/HexWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace {

const QString kTimeFormat = QStringLiteral("yyyyMMdd'T'HHmmss'Z'");

constexpr qint64 kLargestBackup = 64 * 1024;
// How many backups are read to find the one a new read follows: the newest few, so one that
// cannot be read or is dated ahead of the clock does not make every read keep a copy.
constexpr int kBackupsCompared = 8;

bool sameCells(const EepromImage &a, const EepromImage &b)
{
    return std::equal(a.begin(), a.begin() + 0x80, b.begin());
}

// The backup among the newest that holds the image's cells, if it is the image the module held
// last: the newest readable one dated up to `now`, or one dated later (the clock was set back).
std::optional<QString> sameBackup(const QList<Backup> &newestFirst, const EepromImage &image, const QDateTime &now)
{
    int read = 0;
    for (const Backup &backup : newestFirst) {
        if (read++ == kBackupsCompared)
            break;
        const BackupRead held = readBackupFile(backup.path);
        if (!held.image)
            continue;
        if (sameCells(*held.image, image))
            return backup.path;
        if (backup.time <= now)
            break;
    }
    return std::nullopt;
}

} // namespace

QString BackupStore::fileName(const QDateTime &time, const QString &kind)
{
    return time.toTimeZone(QTimeZone::utc()).toString(kTimeFormat) + u'-' + kind + QStringLiteral(".hex");
}

QString BackupStore::folder(int serial) const
{
    return root_ + u'/' + QString::number(serial);
}

BackupSaved BackupStore::store(const EepromImage &image, const QString &kind, const QDateTime &time) const
{
    BackupSaved saved;
    const int serial = eeprom::shownValue(image, eeprom::Field::Serial);
    const QString dir = folder(serial);
    if (kind == QLatin1String("read")) {
        if (const std::optional<QString> same = sameBackup(list(serial), image, time)) {
            saved.result = BackupSaved::SameAsNewest;
            saved.path = *same;
            return saved;
        }
    }
    const QFileInfo dirInfo(dir);
    if ((dirInfo.exists() && !dirInfo.isDir()) || !QDir().mkpath(dir)) {
        saved.error = QStringLiteral("the backups folder %1 cannot be created").arg(dir);
        return saved;
    }
    // Two backups of one kind within a second are told apart by a number.
    QString path = dir + u'/' + fileName(time, kind);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir + u'/' + fileName(time, kind).replace(QStringLiteral(".hex"), QStringLiteral("-%1.hex").arg(n));
    QString error;
    if (!writeFileAtomically(path, eeprom::hexText(image).toLatin1(), &error)) {
        saved.error = QStringLiteral("the backup %1 cannot be written: %2").arg(path, error);
        return saved;
    }
    saved.result = BackupSaved::Stored;
    saved.path = path;
    return saved;
}

void LastBackup::remember(const BackupSaved &saved, const EepromImage &image)
{
    const std::optional<FileStamp> stamp = FileStamp::of(saved.path, FileStamp::Links::AreNone);
    if (saved.result == BackupSaved::Failed || !stamp) {
        forget();
        return;
    }
    path_ = saved.path;
    image_ = image;
    stamp_ = *stamp;
}

bool LastBackup::holds(const EepromImage &image, const BackupStore &store) const
{
    if (path_.isEmpty() || !sameCells(image, image_)
        || !path_.startsWith(store.folder(eeprom::shownValue(image, eeprom::Field::Serial)) + u'/'))
        return false;
    // One look at the file, not followed if it has become a link.
    return FileStamp::of(path_, FileStamp::Links::AreNone) == stamp_;
}

QList<Backup> BackupStore::list(int serial) const
{
    static const QRegularExpression name(QStringLiteral("^(\\d{8}T\\d{6}Z)-([a-z]+)(?:-(\\d+))?\\.hex$"));
    struct Found {
        Backup backup;
        qint64 modified;
        int number;
    };
    QList<Found> found;
    const QDir dir(folder(serial));
    // Only regular files: a link (to a device, say) or a pipe named like a backup is none.
    for (const QString &file : dir.entryList({QStringLiteral("*.hex")}, QDir::Files | QDir::NoSymLinks)) {
        const QRegularExpressionMatch m = name.match(file);
        if (!m.hasMatch())
            continue;
        QDateTime time = QDateTime::fromString(m.captured(1), kTimeFormat);
        time.setTimeZone(QTimeZone::utc());
        if (!time.isValid())
            continue;
        const QString path = dir.filePath(file);
        found.append({{path, time, m.captured(2)}, QFileInfo(path).lastModified().toMSecsSinceEpoch(),
                      m.captured(3).toInt()});
    }
    // Newest first; backups made within one second are ordered by when they were written.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        const auto key = [](const Found &f) { return std::tuple(f.backup.time, f.modified, f.number); };
        return key(a) > key(b);
    });
    QList<Backup> out;
    for (const Found &f : found)
        out.append(f.backup);
    return out;
}

QList<int> BackupStore::serials() const
{
    QList<int> out;
    for (const QString &entry : QDir(root_).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int serial = entry.toInt(&ok);
        if (ok)
            out.append(serial);
    }
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// what names the file in the fault: "backup", "file".
BackupRead readHexImage(const QString &path, const QString &what)
{
    BackupRead out;
    const auto refuse = [&](const QString &why) {
        out.fault = QStringLiteral("The %1 %2 cannot be used: %3").arg(what, path, why);
        return out;
    };
    FileReader file(path);
    if (!file.ok())
        return refuse(file.error());
    if (file.size() > kLargestBackup)
        return refuse(QStringLiteral("it is %1 bytes, far larger than a backup").arg(file.size()));
    // No more than a backup can hold is read, whatever the file grew to since it was opened.
    QByteArray bytes(kLargestBackup + 1, Qt::Uninitialized);
    const qsizetype n = file.read(bytes.data(), bytes.size());
    if (n < 0)
        return refuse(file.error());
    if (n > kLargestBackup)
        return refuse(QStringLiteral("it is larger than a backup"));
    bytes.truncate(n);
    eeprom::HexReadResult read = eeprom::readHexText(bytes);
    if (!read.ok())
        return refuse(read.fault);
    out.image = read.image;
    out.unwritten = eeprom::unwrittenContents(read);
    return out;
}

} // namespace

BackupRead readBackupFile(const QString &path) { return readHexImage(path, QStringLiteral("backup")); }

BackupRead readImageFile(const QString &path) { return readHexImage(path, QStringLiteral("file")); }
