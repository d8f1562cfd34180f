#include "history/HistoryFile.h"

#include "history/HistoryRecord.h"

#include <cstring>

SeedOutcome seedHistoryFile(const QString &path)
{
    const Utf8Bytes file = readUtf8Bytes(path);
    SeedOutcome outcome;
    switch (file.status) {
    case ReadStatus::NotUtf8:
        outcome.action = SeedOutcome::KeptNotUtf8;
        outcome.error = file.error;
        return outcome;
    case ReadStatus::Unreadable:
        outcome.action = SeedOutcome::KeptUnreadable;
        outcome.error = file.error;
        return outcome;
    case ReadStatus::Missing:
        break;
    case ReadStatus::Ok:
        if (hasAtLeastLength(file.bytes, kSeedMinimumLength)) {
            outcome.action = SeedOutcome::Kept;
            return outcome;
        }
        break;
    }
    const QByteArrayView record(kDefaultRecord, std::strlen(kDefaultRecord));
    outcome.action = writeFileAtomically(path, {record}, &outcome.error) ? SeedOutcome::Seeded
                                                                       : SeedOutcome::SeedFailed;
    return outcome;
}

InsertOutcome insertRecordAtTop(const QString &path, const QString &record)
{
    const Utf8Bytes file = readUtf8Bytes(path);
    InsertOutcome outcome;
    outcome.error = file.error;
    switch (file.status) {
    case ReadStatus::Missing:
        outcome.result = InsertOutcome::Missing;
        return outcome;
    case ReadStatus::Unreadable:
        outcome.result = InsertOutcome::Unreadable;
        return outcome;
    case ReadStatus::NotUtf8:
        outcome.result = InsertOutcome::NotUtf8;
        return outcome;
    case ReadStatus::Ok:
        break;
    }
    outcome.error.clear();
    const QByteArray line = record.toUtf8();
    // The file is written without a byte-order mark: one left by an editor would otherwise end
    // up inside the second line.
    QByteArrayView old(file.bytes);
    if (old.startsWith("\xEF\xBB\xBF"))
        old = old.sliced(3);
    if (!writeFileAtomically(path, {QByteArrayView(line), old}, &outcome.error))
        outcome.result = InsertOutcome::WriteFailed;
    return outcome;
}

std::optional<QStringView> HistoryLines::next()
{
    const qsizetype end = m_rest.indexOf(u'\n');
    if (end <= 0) { // no line feed left, or an empty line
        m_rest = {};
        return std::nullopt;
    }
    const QStringView line = m_rest.first(end);
    m_rest = m_rest.sliced(end + 1);
    return line;
}

QList<QStringView> historyLines(QStringView text, int maxLines)
{
    QList<QStringView> lines;
    HistoryLines walk(text);
    while (lines.size() < maxLines) {
        const auto line = walk.next();
        if (!line)
            break;
        lines.append(*line);
    }
    return lines;
}

std::optional<QStringView> historyLineAt(QStringView text, int row)
{
    if (row < 0)
        return std::nullopt;
    HistoryLines walk(text);
    for (int i = 0; i < row; ++i) {
        if (!walk.next())
            return std::nullopt;
    }
    return walk.next();
}

std::optional<QStringList> historyRecordAt(QStringView text, int row)
{
    const auto line = historyLineAt(text, row);
    if (!line)
        return std::nullopt;
    QStringList fields;
    for (const QStringView field : line->split(kFieldSeparator))
        fields.append(field.toString());
    return fields;
}

QByteArrayView historyHead(QByteArrayView utf8, int maxLines)
{
    if (maxLines <= 0)
        return utf8.first(0);
    qsizetype from = 0;
    for (int i = 0; i < maxLines; ++i) {
        if (from >= utf8.size())
            return utf8;
        const void *hit = std::memchr(utf8.data() + from, '\n', utf8.size() - from);
        if (!hit)
            return utf8;
        from = static_cast<const char *>(hit) - utf8.data() + 1;
    }
    return utf8.first(from);
}
