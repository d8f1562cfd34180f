/*
 * Turns a set of values into one history line: a UTC time, serial, version, two cleaned texts and
 * 19 numbers, joined by kFieldSeparator and ended by a line feed. formatRecord does the joining
 * and relies on recordTextField to keep free text from adding fields or lines.
 */
#include "history/HistoryRecord.h"

#include <QTimeZone>

namespace {

// Pads with zeros on the left, 7 at width 2 giving "07"; longer numbers are not shortened.
void appendPadded(QString &out, int value, int width)
{
    const QString digits = QString::number(value);
    for (qsizetype i = digits.size(); i < width; ++i)
        out += u'0';
    out += digits;
}

bool breaksRecord(QChar c)
{
    switch (c.unicode()) {
    case u'|':
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

} // namespace

QString recordTimestamp(const QDateTime &time)
{
    // The fixed "+0000" at the end is true only after this conversion: 14:30 at +02:00 is written
    // as 12:30.
    const QDateTime utc = time.toTimeZone(QTimeZone::utc());
    const QDate d = utc.date();
    const QTime t = utc.time();
    QString out;
    out.reserve(25);
    appendPadded(out, d.year(), 4);
    out += u'-';
    appendPadded(out, d.month(), 2);
    out += u'-';
    appendPadded(out, d.day(), 2);
    out += u' ';
    appendPadded(out, t.hour(), 2);
    out += u':';
    appendPadded(out, t.minute(), 2);
    out += u':';
    appendPadded(out, t.second(), 2);
    out += u" +0000";
    return out;
}

QString recordTextField(const QString &text)
{
    QString out = text;
    // Each character is replaced by one blank, so the length stays the same: "A|B" becomes "A B".
    for (QChar &c : out) {
        if (breaksRecord(c))
            c = u' ';
    }
    return out;
}

QString formatRecord(const RecordValues &v)
{
    // Fields 5-23, in record order.
    const int numbers[] = {v.bcap[0], v.bcap[1], v.bcap[2], v.bcap[3],
                           v.bci[0],  v.bci[1],  v.bci[2],  v.bci[3],
                           v.fc1,     v.fc2,     v.ft,      v.at,
                           v.total,   v.audio,   v.idle,
                           v.t[0],    v.t[1],    v.t[2],    v.t[3]};
    // Five fields are written before the loop, so a number added or dropped here without changing
    // kRecordFieldCount stops the build.
    static_assert(5 + std::size(numbers) == kRecordFieldCount);

    QString line;
    line.reserve(128 + v.ampName.size() + v.notes.size());
    line += recordTimestamp(v.time);
    line += kFieldSeparator;
    line += QString::number(v.serial);
    line += kFieldSeparator;
    line += QString::number(v.version);
    line += kFieldSeparator;
    line += recordTextField(v.ampName);
    line += kFieldSeparator;
    line += recordTextField(v.notes);
    for (const int n : numbers) {
        // Put before each number, so no separator is left hanging in front of the line feed.
        line += kFieldSeparator;
        line += QString::number(n);
    }
    line += u'\n';
    return line;
}
