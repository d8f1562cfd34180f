#pragma once
// Comparing images cell by cell, named by the field map: what a read-back must match after a
// write, what a restore would change, and the log of every write's outcome.
#include "base/FileStamp.h"
#include "eeprom/EepromImage.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One field (or a cell outside every field) whose value differs between two images.
struct FieldDifference {
    QString name;
    QString before; // as sent, or as the module holds it now
    QString after;  // as read back, or as it would be written
    bool operator==(const FieldDifference &) const = default;
};
using Differences = QList<FieldDifference>;

// Every difference over cells 0x00-0x7F: the fields of the field map in its order (a bias
// value whose copies changed with it is one entry, "... (and its copies)"), then the bias
// copies that changed otherwise, then each cell that belongs to neither. Values are shown values; when two
// shown values are equal but the cells differ, the cells' raw value is added.
Differences imageDifferences(const EepromImage &before, const EepromImage &after);

// What a read-back may not hold: the differences from the image sent, except that each running
// counter (service hours, hours with audio, the fault counters) may read up to 1 above it.
Differences readBackDifferences(const EepromImage &sent, const EepromImage &read);

// "Name: sent 30, module holds 31" per difference, joined by "; ".
QString describeReadBack(const Differences &differences);
// "Name: 30 → 31" per difference, one per line.
QString describeChanges(const Differences &differences);

// How one write ended, as far as its read-back showed.
struct WriteCheck {
    enum Result { Pending, Verified, Failed, NotVerified };
    Result result = Pending;
    QDateTime writtenAt;     // UTC, when the image went to the programmer
    QDateTime checkedAt;     // UTC, when the outcome was known
    int serial = 0;          // of the image sent
    QString what;            // what was written: the history record's notes, or "Settings"
    QString recordTime;      // the record's time, "yyyy-MM-dd HH:mm:ss" (UTC), as the list shows it
    bool programmed = false; // Pending: the programming run has ended, the read-back is awaited
    QString reason;          // NotVerified: why not
    Differences differences; // Failed: sent and read back
};

// The verification log, one tab-separated line per write: the time it was checked (UTC, ISO
// 8601), serial, the record's time, what was written, the outcome, and its details. It keeps its
// last kKeepBytes: past kRotateBytes the older lines move to <log>.1 (replacing an older one).
// Readers look at the last kKeepBytes only, so the log costs the same at any size.
namespace verificationlog {

constexpr qint64 kKeepBytes = 1024 * 1024;
constexpr qint64 kRotateBytes = 2 * kKeepBytes;

QString outcomeWord(WriteCheck::Result result); // "verified", "verify failed", "not verified"
QString line(const WriteCheck &check);
// Appends the line; false (error says why) when the file cannot be written. A named pipe, a
// device or a folder in the log's place is refused at once, never waited on.
bool append(const QString &path, const WriteCheck &check, QString *error = nullptr);
// The last logged outcome of each of these records (keys by recordKey), read from the log's end
// until each is found; a record the log does not hold, or an unreadable log, gives none.
// Pending: the write was started and its outcome never logged.
QHash<QString, WriteCheck::Result> outcomesOf(const QString &path, const QStringList &keys);
// The serial's last logged outcome; none when the log holds none or cannot be read.
std::optional<WriteCheck> lastOf(const QString &path, int serial);
// The serial's last write when its last line is still pending (the write was started and its
// outcome never logged): serial, record time and what.
std::optional<WriteCheck> unfinished(const QString &path, int serial);
QString recordKey(int serial, const QString &recordTime);

// What the log says, kept up to date from the file without reading it again: a look at an
// unchanged log costs one stat, one that grew is read from where the last look ended, and a
// rotated, replaced or shortened one is read again (its last kKeepBytes). It answers as
// outcomesOf and unfinished do, for a few logs at once.
class Index
{
public:
    QHash<QString, WriteCheck::Result> outcomesOf(const QString &path, const QStringList &keys);
    std::optional<WriteCheck> unfinished(const QString &path, int serial);

private:
    struct State {
        // The log as last read: its size is how far it was read (-1: no log was found), its
        // time 0 when a line was cut short there (so the next look reads on).
        FileStamp read;
        QHash<QString, WriteCheck::Result> outcomes; // each record's last outcome
        QHash<int, WriteCheck> newest;               // each serial's last line, pending included
    };
    const State &refreshed(const QString &path);
    QHash<QString, State> states_;
};

} // namespace verificationlog
