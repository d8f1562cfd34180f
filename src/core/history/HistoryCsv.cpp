#include "history/HistoryCsv.h"

#include "history/HistoryBrowse.h"
#include "history/HistoryFile.h"
#include "history/HistoryRecord.h"
#include "history/RecordFields.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// What the export hands its sink at a time: rows are gathered into pieces this large.
constexpr qsizetype kCsvPieceBytes = 64 * 1024;

// A byte that makes its field quoted, and one that makes a field it opens read as a formula.
// Written without branches, so a loop over a line's bytes can take many at a time.
bool quotes(char c)
{
    return (c == ',') | (c == '"') | (c == '\n') | (c == '\r');
}

bool opensFormula(char c)
{
    return (c == '=') | (c == '+') | (c == '-') | (c == '@') | (c == '\t') | (c == '\r');
}

// Writes one field's UTF-8 bytes as RFC 4180 writes it at `to`, which has room for
// 3 + 2 * field.size() bytes; returns the end.
char *putField(char *to, QByteArrayView field)
{
    bool quoted = false;
    for (const char c : field)
        quoted |= quotes(c);
    const bool formula = !field.isEmpty() && opensFormula(field.front());
    if (quoted)
        *to++ = '"';
    if (formula)
        *to++ = '\'';
    if (!quoted)
        return std::copy(field.begin(), field.end(), to);
    for (const char c : field) {
        if (c == '"')
            *to++ = '"';
        *to++ = c;
    }
    *to++ = '"';
    return to;
}

// Appends the fields as one row, joined by "," and ending with "\r\n". `next(at)` gives the
// field from `at` on and where the one after it starts (-1: it was the last).
template <typename Fields>
void appendRow(QByteArray &out, qsizetype bytes, Fields &&nextField)
{
    const qsizetype start = out.size();
    out.resize(start + 5 * bytes + 5); // every byte doubled, a field's quotes and apostrophe
    char *to = out.data() + start;
    for (bool first = true;; first = false) {
        const auto field = nextField();
        if (!field)
            break;
        if (!first)
            *to++ = ',';
        to = putField(to, *field);
    }
    *to++ = '\r';
    *to++ = '\n';
    out.resize(to - out.constData());
}

// Sixteen bytes as one value, compared all at once: the GCC and Clang vector types, which every
// processor they build for has (as one instruction or a few).
using Bytes16 = unsigned char __attribute__((vector_size(16)));

Bytes16 load16(const char *from)
{
    Bytes16 bytes;
    std::memcpy(&bytes, from, sizeof bytes);
    return bytes;
}

// 0xFF where the byte is `c`, 0 elsewhere.
Bytes16 equal16(Bytes16 bytes, unsigned char c)
{
    return Bytes16(bytes == c);
}

bool anySet16(Bytes16 mask)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The row of a plain record's line, sixteen bytes of it at a time: `bytes` and `next`, the same
// bytes one on, give the row's bytes ("," for "|"), and add what they hold to the counts.
struct PlainRowPass {
    // At most this many passes, so a count of one byte position cannot overflow.
    static constexpr qsizetype kMaxBytes = 255 * 16;
    Bytes16 bars{}; // the "|"s met at each of the sixteen positions
    Bytes16 odd{};  // a byte that makes its field quoted, or a "|" before one that opens a formula

    // `counted`: 0xFF where a "|" is counted (a byte not met before).
    Bytes16 step(Bytes16 bytes, Bytes16 next, Bytes16 counted)
    {
        const Bytes16 bar = equal16(bytes, '|');
        // A "\r" opening a field is among the bytes that quote one.
        odd |= equal16(bytes, ',') | equal16(bytes, '"') | equal16(bytes, '\r')
               | (bar & (equal16(next, '=') | equal16(next, '+') | equal16(next, '-') | equal16(next, '@')
                         | equal16(next, '\t')));
        bars -= bar & counted; // 0xFF is -1
        return bytes ^ (bar & ('|' ^ ','));
    }

    qsizetype barCount() const
    {
        qsizetype count = 0;
        for (int i = 0; i < 16; ++i)
            count += bars[i];
        return count;
    }
};

// A record's line as its row when no field needs quotes or an apostrophe (most records): the
// line with "," for each "|". False, `out` as it was, when the line is not such a record of 24
// fields.
bool appendPlainRecordRow(QByteArray &out, QByteArrayView line)
{
    const qsizetype n = line.size();
    // A line holds no "\n", and its line end's "\r" is already taken off. A record of 24 fields
    // has 23 "|"s, so at least 23 bytes.
    if (n < kRecordFieldCount - 1 || n > PlainRowPass::kMaxBytes || opensFormula(line.front()))
        return false;
    const qsizetype start = out.size();
    out.resize(start + n + 2);
    const char *from = line.data();
    char *to = out.data() + start;
    PlainRowPass pass;
    const Bytes16 all = ~Bytes16{};
    qsizetype i = 0;
    for (; i + 16 < n; i += 16) { // the byte after the sixteen is read too
        const Bytes16 row = pass.step(load16(from + i), load16(from + i + 1), all);
        std::memcpy(to + i, &row, sizeof row);
    }
    // The line's last sixteen bytes, followed by a zero (none of the bytes looked for); the "|"s
    // among the 16 - fresh of them already met are not counted again.
    static constexpr unsigned char kFreshLanes[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const qsizetype fresh = n - i; // 1 to 16
    const Bytes16 last = load16(from + n - 16);
    const Bytes16 next = __builtin_shufflevector(last, Bytes16{}, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Bytes16 row = pass.step(last, next, load16(reinterpret_cast<const char *>(kFreshLanes) + fresh));
    std::memcpy(to + n - 16, &row, sizeof row);
    if (anySet16(pass.odd) || pass.barCount() != kRecordFieldCount - 1) {
        out.resize(start);
        return false;
    }
    to[n] = '\r';
    to[n + 1] = '\n';
    return true;
}

// A line that is not a plain record, as its row: its fields are the bytes between the "|"s,
// quoted as needed. False when it is not a record of 24 fields.
bool appendRecordRow(QByteArray &out, QByteArrayView line)
{
    if (line.count('|') != kRecordFieldCount - 1)
        return false;
    qsizetype at = 0;
    appendRow(out, line.size(), [&]() -> std::optional<QByteArrayView> {
        if (at > line.size())
            return std::nullopt;
        const auto *bar = static_cast<const char *>(std::memchr(line.data() + at, '|', size_t(line.size() - at)));
        const qsizetype end = bar ? bar - line.data() : line.size();
        const QByteArrayView field = line.sliced(at, end - at);
        at = end + 1;
        return field;
    });
    return true;
}

// Field 1 of a record's line, the serial number, as bytes.
QByteArrayView serialOf(QByteArrayView line)
{
    const qsizetype first = line.indexOf('|');
    if (first < 0)
        return {};
    const qsizetype second = line.indexOf('|', first + 1);
    return line.sliced(first + 1, (second < 0 ? line.size() : second) - first - 1);
}

} // namespace

QString csvField(QStringView field)
{
    const QByteArray utf8 = field.toUtf8();
    QByteArray out(3 + 2 * utf8.size(), Qt::Uninitialized);
    out.resize(putField(out.data(), utf8) - out.constData());
    return QString::fromUtf8(out);
}

QByteArray csvRow(const QList<QStringView> &fields)
{
    QList<QByteArray> utf8;
    qsizetype bytes = 0;
    for (const QStringView field : fields)
        bytes += (utf8.emplace_back(field.toUtf8())).size() + 1;
    QByteArray out;
    qsizetype next = 0;
    appendRow(out, bytes, [&]() -> std::optional<QByteArrayView> {
        if (next == utf8.size())
            return std::nullopt;
        return QByteArrayView(utf8[next++]);
    });
    return out;
}

QString skippedLinesText(const CsvExport &exported)
{
    if (exported.skipped == 0)
        return {};
    QStringList named;
    for (const CsvExport::Skip &skip : exported.skips)
        named.append(QStringLiteral("line %1 (%2)")
                         .arg(skip.line + 1)
                         .arg(skip.cut ? QStringLiteral("longer than %1 KB").arg(kMaxKeptLineBytes / 1024)
                                       : QStringLiteral("not a record of %1 fields").arg(kRecordFieldCount)));
    const int more = exported.skipped - int(exported.skips.size());
    if (more > 0)
        named.append(QStringLiteral("%1 more").arg(more));
    return QStringLiteral("Left out: %1.").arg(named.join(QStringLiteral(", ")));
}

CsvExport writeHistoryCsv(ByteSource &history, const CsvSink &sink, const QString &serial, const StopCheck &stop)
{
    CsvExport out;
    QList<QString> labels;
    for (const RecordFieldInfo &field : kRecordFields)
        labels.append(recordFieldLabel(field.index));
    QByteArray piece = csvRow(QList<QStringView>(labels.begin(), labels.end()));
    piece.reserve(2 * kCsvPieceBytes);
    const QByteArray serialBytes = serial.toUtf8();
    bool writing = true;
    out.summary = scanHistoryLines(
        history,
        [&](const RawScannedLine &line) {
            if (!serial.isEmpty() && serialOf(line.bytes) != serialBytes)
                return true;
            if (line.cut || !(appendPlainRecordRow(piece, line.bytes) || appendRecordRow(piece, line.bytes))) {
                if (++out.skipped <= CsvExport::kNamedSkips)
                    out.skips.append({line.number, line.cut});
                return true;
            }
            ++out.written;
            if (piece.size() >= kCsvPieceBytes) {
                writing = sink(piece);
                piece.resize(0); // keeps its room for the next piece
            }
            return writing;
        },
        stop);
    if (writing && !piece.isEmpty()) // what was read before a fault or a stop, as it went
        writing = sink(piece);
    if (!writing)
        out.error = QStringLiteral("The CSV could not be written.");
    else if (out.summary.cancelled)
        out.error = QStringLiteral("The export was stopped.");
    return out;
}

CsvExport exportHistoryCsv(const QString &historyPath, const QString &csvPath, const QString &serial,
                           const StopCheck &stop)
{
    // The history is opened first, so one that cannot be read ends the export before the CSV
    // writer is created.
    FileReader history(historyPath);
    if (!history.ok()) {
        CsvExport out;
        out.summary.status = history.status();
        out.summary.error = history.error();
        out.error = scanProblemText(out.summary);
        return out;
    }
    AtomicFileWriter csv(csvPath);
    if (!csv.open()) {
        CsvExport out;
        out.error = csv.error();
        return out;
    }
    CsvExport out = writeHistoryCsv(history, [&csv](QByteArrayView bytes) { return csv.write(bytes); }, serial, stop);
    if (out.summary.cancelled)
        return out; // nothing is put in place
    // After a failed write the commit is not attempted, and the writer's own error replaces the
    // general text. A history that became unreadable partway sets no error here, so the rows read
    // so far are still committed.
    if (!out.ok() || !csv.commit())
        out.error = csv.error();
    return out;
}
