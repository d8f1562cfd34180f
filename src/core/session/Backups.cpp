#include "session/Backups.h"

#include "eeprom/FieldMap.h"
#include "eeprom/HexReader.h"
#include "eeprom/HexWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>
#include <algorithm>

namespace {

const QString kTimeFormat = QStringLiteral("yyyyMMdd'T'HHmmss'Z'");

bool sameCells(const EepromImage &a, const EepromImage &b)
{
    return std::equal(a.begin(), a.begin() + 0x80, b.begin());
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
        const QList<Backup> existing = list(serial);
        if (!existing.isEmpty()) {
            QFile newest(existing.first().path);
            if (newest.open(QIODevice::ReadOnly)) {
                const eeprom::HexReadResult read = eeprom::readHexText(newest.readAll());
                if (read.ok() && sameCells(*read.image, image)) {
                    saved.result = BackupSaved::SameAsNewest;
                    saved.path = existing.first().path;
                    return saved;
                }
            }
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
    QSaveFile file(path);
    const QByteArray text = eeprom::hexText(image).toLatin1();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        saved.error = QStringLiteral("the backup %1 cannot be written: %2").arg(path, file.errorString());
        return saved;
    }
    saved.result = BackupSaved::Stored;
    saved.path = path;
    return saved;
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
    for (const QString &file : dir.entryList({QStringLiteral("*.hex")}, QDir::Files)) {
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

BackupRead readBackupFile(const QString &path)
{
    constexpr qint64 kLargest = 64 * 1024;
    BackupRead out;
    const auto refuse = [&](const QString &why) {
        out.fault = QStringLiteral("The backup %1 cannot be used: %2").arg(path, why);
        return out;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    if (file.size() > kLargest)
        return refuse(QStringLiteral("it is %1 bytes, far larger than a backup").arg(file.size()));
    const QByteArray bytes = file.read(kLargest + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    eeprom::HexReadResult read = eeprom::readHexText(bytes);
    if (!read.ok())
        return refuse(read.fault);
    out.image = read.image;
    return out;
}
