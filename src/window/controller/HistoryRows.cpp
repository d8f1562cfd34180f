#include "controller/HistoryRows.h"

#include "session/SessionHistory.h"
#include "settings/RecordColumns.h"

#include <numeric>

void HistoryRows::replace(QStringList entries, QList<int> lines, const QString &serial)
{
    if (lines.isEmpty()) {
        lines.resize(entries.size());
        std::iota(lines.begin(), lines.end(), 0);
    }
    entries_ = std::move(entries);
    lines_ = std::move(lines);
    serial_ = serial;
}

QString HistoryRows::shownText(int row) const
{
    // A line far longer than any record would take the list seconds to lay out; it is shown
    // cut (the file and the entry are untouched).
    constexpr qsizetype kLongestShown = 1000;
    if (row < 0 || row >= entries_.size())
        return {};
    const QString &entry = entries_.at(row);
    return entry.size() > kLongestShown ? entry.left(kLongestShown) + QChar(0x2026) : entry;
}

std::optional<QStringList> HistoryRows::recordFor(int row, const SessionHistory &history) const
{
    const int line = lineOf(row);
    if (line < 0)
        return std::nullopt;
    std::optional<QStringList> fields = history.recordFields(line);
    // A record another bench added since the list was narrowed moves every line down one.
    if (fields && !serial_.isEmpty() && fields->value(FieldSerial) != serial_)
        return std::nullopt;
    return fields;
}
