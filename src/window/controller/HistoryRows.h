#pragma once
// The history list's rows: each entry as the file holds it, the history line it was built from,
// and the serial number the rows are narrowed to (empty: the file's first lines).
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SessionHistory;

class HistoryRows
{
public:
    // Replaces the rows; without lines they are the file's first lines (row n is line n).
    void replace(QStringList entries, QList<int> lines, const QString &serial);
    void clear() { replace({}, {}, QString()); }

    int count() const { return int(entries_.size()); }
    const QStringList &entries() const { return entries_; }
    const QList<int> &lines() const { return lines_; }
    const QString &serial() const { return serial_; }
    // The text the list shows for the row: a line far longer than any record is cut.
    QString shownText(int row) const;
    // The history line the row shows, or -1.
    int lineOf(int row) const { return lines_.value(row, -1); }
    // The record the row shows, read again from the file by its line (restore's rule: fields
    // 0-16 and a full time); nothing when the line now holds another device's record.
    std::optional<QStringList> recordFor(int row, const SessionHistory &history) const;

private:
    QStringList entries_;
    QList<int> lines_;
    QString serial_;
};
