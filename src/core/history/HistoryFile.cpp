#include "history/HistoryFile.h"

#include "history/FileLock.h"
#include "history/HistoryRecord.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The replacement is written in pieces of this size while the old content is streamed into it.
constexpr qsizetype kCopyChunk = qsizetype(1) << 20;

// The UTF-8 form of U+FEFF; the view leaves out the literal's closing null, so size() is 3.
constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

} // namespace

SeedOutcome seedHistoryFile(const QString &given)
{
    const QString path = resolvedFilePath(given);
    const Utf8Bytes file = readUtf8Prefix(path, kSeedReadBytes);
    SeedOutcome outcome;
    // Only a missing file and a readable but too short one leave this switch by break and reach
    // the write below.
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
        // A prefix cut by the limit is far longer than 10 characters.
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

SeedOutcome seedGoneHistoryFile(const QString &path)
{
    // lstat looks at the name itself and does not follow a link, so a dangling link gives 0 and
    // returns the default Kept. stat would report ENOENT for it and let seeding go on.
    struct stat st {};
    // Nothing there counts as FileReader counts it: no such name, or a folder on the way missing.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))
        return {}; // something is there, or cannot be looked at: left as it is
    // The file is examined again there, so one that appeared in the meantime with enough text is
    // still kept.
    return seedHistoryFile(path);
}

InsertOutcome insertRecordAtTop(const QString &given, const QString &record)
{
    const QString path = resolvedFilePath(given);
    InsertOutcome outcome;
    // Fills the shared outcome and returns a copy of it. The result stays at its default,
    // Inserted, only when no exit went through here.
    const auto stop = [&outcome](InsertOutcome::Result result, const QString &error) {
        outcome.result = result;
        outcome.error = error;
        return outcome;
    };
    // No history is created here, and no lock file is made beside a missing one.
    if (!QFileInfo::exists(path))
        return stop(InsertOutcome::Missing, systemErrorText(ENOENT));

    // Declared before the reader and the writer, so it is destroyed after both on every return.
    FileLock lock(lockPathFor(path));
    if (!lock.lock(kHistoryLockTimeoutMs))
        return stop(InsertOutcome::WriteFailed, lock.error());
    // Opened only under the lock, so what is read is what the last writer put in place.
    FileReader old(path);
    // The existence test above ran without the lock; the file may have gone while this call waited
    // for it.
    if (old.status() == ReadStatus::Missing)
        return stop(InsertOutcome::Missing, old.error());
    if (!old.ok())
        return stop(InsertOutcome::Unreadable, old.error());

    AtomicFileWriter out(path);
    // The record goes out first and the old content follows directly. No line feed is added
    // between them, so the record must bring its own or it would merge with the old first line.
    if (!out.open() || !out.write(record.toUtf8()))
        return stop(InsertOutcome::WriteFailed, out.error());
    QByteArray buffer(kCopyChunk, Qt::Uninitialized);
    // One check runs through all pieces because a character may be split between two of them, for
    // instance E2 at the end of one and 82 AC at the start of the next.
    Utf8Check check;
    for (bool first = true;; first = false) {
        const qsizetype n = old.read(buffer.data(), buffer.size());
        if (n < 0)
            return stop(InsertOutcome::Unreadable, old.error());
        if (n == 0)
            break;
        QByteArrayView piece(buffer.constData(), n);
        check.feed(piece);
        if (!check.valid())
            return stop(InsertOutcome::NotUtf8, notUtf8Text());
        // The file is written without a byte-order mark: one left by an editor would otherwise
        // end up inside the second line. The reader fills its buffer, so the mark is in the
        // first piece whole.
        if (first && piece.startsWith(kByteOrderMark))
            piece = piece.sliced(kByteOrderMark.size());
        if (!out.write(piece))
            return stop(InsertOutcome::WriteFailed, out.error());
    }
    // Catches a file that ends in the middle of a character, which no single piece can show.
    if (!check.finish())
        return stop(InsertOutcome::NotUtf8, notUtf8Text());
    // Up to here only the replacement was written; each earlier return leaves without this call.
    if (!out.commit())
        return stop(InsertOutcome::WriteFailed, out.error());
    return outcome;
}

InsertOutcome historyTakesRecord(const QString &given)
{
    const QString path = resolvedFilePath(given);
    InsertOutcome outcome;
    const auto stop = [&outcome](InsertOutcome::Result result, const QString &error) {
        outcome.result = result;
        outcome.error = error;
        return outcome;
    };
    // No lock is taken, so the answer holds for this moment only; insertRecordAtTop makes its own
    // checks again.
    FileReader file(path);
    if (file.status() == ReadStatus::Missing)
        return stop(InsertOutcome::Missing, file.error());
    if (!file.ok())
        return stop(InsertOutcome::Unreadable, file.error());
    QByteArray buffer(kCopyChunk, Qt::Uninitialized);
    Utf8Check check;
    for (;;) {
        const qsizetype n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return stop(InsertOutcome::Unreadable, file.error());
        if (n == 0)
            break;
        check.feed(QByteArrayView(buffer.constData(), n));
        if (!check.valid())
            return stop(InsertOutcome::NotUtf8, notUtf8Text());
    }
    if (!check.finish())
        return stop(InsertOutcome::NotUtf8, notUtf8Text());
    // The replacement is made beside the file and renamed over it.
    const QByteArray name = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // A read-only file in a writable folder gives WriteFailed too, although a rename needs rights
    // on the folder only. The second test is skipped when the first fails, so errno belongs to the
    // one that failed.
    if (::access(name.constData(), W_OK) != 0 || ::access(folder.constData(), W_OK | X_OK) != 0)
        return stop(InsertOutcome::WriteFailed, systemErrorText(errno));
    return outcome;
}

// Both sizes are raised to at least 1: a chunk of 0 bytes would make read() return 0, which next()
// takes for the end of the text. The source is held by reference and must outlive the reader.
HistoryLineReader::HistoryLineReader(ByteSource &source, qsizetype maxLineBytes, qsizetype chunkBytes)
    : m_source(source), m_maxLineBytes(std::max<qsizetype>(maxLineBytes, 1)),
      m_buffer(std::max<qsizetype>(chunkBytes, 1), Qt::Uninitialized)
{
}

std::optional<HistoryLineReader::Line> HistoryLineReader::next()
{
    if (m_status != ReadStatus::Ok)
        return std::nullopt;
    m_line.clear();
    bool cut = false;
    bool any = false;
    bool terminated = false;
    const qint64 offset = m_bufferOffset + m_pos;
    QByteArrayView inPlace; // the line as it lies in the buffer, when it lies there whole
    bool isInPlace = false;
    while (!terminated) {
        if (m_pos == m_end) {
            if (m_atEnd)
                break;
            const qsizetype n = m_source.read(m_buffer.data(), m_buffer.size());
            if (n < 0) {
                m_status = ReadStatus::Unreadable;
                m_error = m_source.error();
                return std::nullopt;
            }
            m_bufferOffset += m_end;
            m_pos = 0;
            m_end = n;
            m_atEnd = n == 0;
            // A piece that is valid text (most are) is checked whole, at once; one that is not is
            // checked line by line, so the lines before its fault are still given.
            Utf8Check whole = m_check;
            whole.feed(QByteArrayView(m_buffer.constData(), n));
            m_pieceChecked = whole.valid();
            if (m_pieceChecked)
                m_check = whole;
            continue;
        }
        const char *from = m_buffer.constData() + m_pos;
        const char *hit = static_cast<const char *>(std::memchr(from, '\n', size_t(m_end - m_pos)));
        const qsizetype length = (hit ? hit : m_buffer.constData() + m_end) - from;
        terminated = hit != nullptr;
        const qsizetype consumed = length + (terminated ? 1 : 0);
        if (!m_pieceChecked)
            m_check.feed(QByteArrayView(from, consumed));
        if (!m_check.valid()) {
            m_status = ReadStatus::NotUtf8;
            m_error = notUtf8Text();
            return std::nullopt;
        }
        const qsizetype room = m_maxLineBytes - m_line.size();
        cut = cut || length > room;
        isInPlace = !any && terminated && !cut;
        if (isInPlace)
            inPlace = QByteArrayView(from, length); // not copied: the buffer keeps it until the next call
        else
            m_line.append(from, std::min(length, room));
        m_pos += consumed;
        any = true;
    }
    if (!terminated) { // the end of the text
        if (!m_check.finish()) {
            m_status = ReadStatus::NotUtf8;
            m_error = notUtf8Text();
            return std::nullopt;
        }
        if (!any)
            return std::nullopt;
    }
    if (cut) {
        // Keep the complete fields; a "|" at the very start would keep nothing, which would read
        // as an empty line.
        const qsizetype bar = m_line.lastIndexOf('|');
        m_line.truncate(bar > 0 ? bar : wholeSequencesLength(m_line));
    }
    return Line{isInPlace ? inPlace : QByteArrayView(m_line), terminated, cut, offset};
}

Utf8Bytes readHistoryHead(ByteSource &source, int maxLines, qsizetype maxLineBytes)
{
    Utf8Bytes head;
    head.status = ReadStatus::Ok;
    HistoryLineReader lines(source, maxLineBytes);
    for (int n = 0; n < maxLines; ++n) {
        const auto line = lines.next();
        if (!line)
            break;
        head.bytes += line->bytes;
        // A last line without a line feed stays without one, so HistoryLines does not count it
        // later.
        if (line->terminated)
            head.bytes += '\n';
    }
    // Lines collected before the fault are dropped, so a caller gets the whole head or none of it.
    if (lines.status() != ReadStatus::Ok) {
        head.status = lines.status();
        head.error = lines.error();
        head.bytes.clear();
    }
    return head;
}

Utf8Bytes readHistoryHead(const QString &path, int maxLines)
{
    FileReader file(path);
    if (!file.ok()) {
        Utf8Bytes none;
        none.status = file.status();
        none.error = file.error();
        return none;
    }
    return readHistoryHead(file, maxLines);
}

std::optional<QStringView> HistoryLines::next()
{
    const qsizetype end = m_rest.indexOf(u'\n');
    if (end <= 0) { // no line feed left, or an empty line
        // Emptying the rest makes the stop final: "a\n\nb\n" yields "a" and then nothing on every
        // later call.
        m_rest = {};
        return std::nullopt;
    }
    const QStringView line = m_rest.first(end);
    m_rest = m_rest.sliced(end + 1);
    return line;
}

QList<QStringView> historyLines(QStringView text, int maxLines)
{
    // The views point into the caller's text, which must outlive the list.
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
    // Empty fields are kept, so "a||b" gives three fields and the field numbers stay right. The
    // copies do not depend on the text.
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
        // One past the line feed. For "a\nb\nc" and two lines, from becomes 2 and then 4, giving
        // "a\nb\n". Empty lines count here, unlike in HistoryLines.
        from = static_cast<const char *>(hit) - utf8.data() + 1;
    }
    return utf8.first(from);
}
