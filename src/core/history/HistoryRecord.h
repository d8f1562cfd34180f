#pragma once
// The history record: one line of 24 fields separated by "|", newest record first in the file.
#include "settings/RecordColumns.h"

#include <QDateTime>
#include <QString>
#include <array>

// The record used to seed an empty history file and to list one that cannot be read.
inline constexpr char kDefaultRecord[] =
    "2011-01-01 00:00:00 +0000|100|100|Default|Default Values|30|30|30|30|30|30|30|30|10|100|1|50|0|0|0|0|0|0|0\n";

inline constexpr QChar kFieldSeparator = u'|';
inline constexpr int kShownTimeLength = 19;  // date and time of field 0, without the zone offset
inline constexpr int kReadFieldCount = 17;   // fields 0-16, the ones the list and restore read

// What the window shows when a record is written: the integer values of the numeric controls
// and the texts of the amplifier name and the notes.
struct RecordValues {
    QDateTime time;
    int serial = 0;
    int version = 0;
    QString ampName;
    QString notes;
    std::array<int, 4> bcap{}; // bias current with audio, tubes 1-4
    std::array<int, 4> bci{};  // idle bias current, tubes 1-4
    int fc1 = 0;               // fault current minimum
    int fc2 = 0;               // fault current maximum
    int ft = 0;                // fault time
    int at = 0;                // audio threshold
    int total = 0;
    int audio = 0;
    int idle = 0;
    std::array<int, 4> t{};    // fault counters T1-T4
};

// "yyyy-MM-dd HH:mm:ss +0000", the time in UTC (25 characters).
QString recordTimestamp(const QDateTime &time);

// A text field with every "|" and line break replaced by a blank, so it cannot split the record.
QString recordTextField(const QString &text);

// The record line for the values, ending with "\n".
QString formatRecord(const RecordValues &values);
