// Feeds arbitrary bytes to the history readers as the content of the history file: the strict
// UTF-8 check (whole and in pieces), the list (from the bytes, from the decoded text and from the
// lines read in pieces), restore's record lookup, the cutting of long lines, the list entry of
// short lines and the CSV export's rows. All paths must agree.
#include "history/HistoryFile.h"
#include "base/TextFile.h"
#include "history/HistoryCsv.h"
#include "history/HistoryListing.h"
#include "history/HistoryRecord.h"
#include "history/HistoryScan.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_history_reader: %s\n", what);
    std::abort();
}

// Well-formed UTF-8 by the table of valid byte sequences: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
bool referenceUtf8(const std::uint8_t *p, std::size_t n)
{
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = p[i];
        std::size_t extra = 0;
        std::uint8_t lo = 0x80, hi = 0xBF;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b == 0xE0) {
            extra = 2, lo = 0xA0;
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
            extra = 2;
        } else if (b == 0xED) {
            extra = 2, hi = 0x9F;
        } else if (b == 0xF0) {
            extra = 3, lo = 0x90;
        } else if (b >= 0xF1 && b <= 0xF3) {
            extra = 3;
        } else if (b == 0xF4) {
            extra = 3, hi = 0x8F;
        } else {
            return false;
        }
        if (i + extra >= n) // the sequence is cut short
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (std::size_t k = 2; k <= extra; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += extra + 1;
    }
    return true;
}

void checkSameListing(const Listing &a, const Listing &b, const char *what);

bool referenceUtf8(QByteArrayView bytes)
{
    return referenceUtf8(reinterpret_cast<const std::uint8_t *>(bytes.data()), std::size_t(bytes.size()));
}

// The head and restore read line by line from pieces of `piece` bytes must give what the text
// rules give on the bytes of the listed lines.
void checkReadInPieces(const QByteArray &bytes, qsizetype piece, const QString &serial)
{
    const QByteArrayView listed = historyHead(bytes, kMaxListedRecords);
    const bool listedValid = referenceUtf8(listed);
    const bool noLongLine = bytes.size() <= kMaxKeptLineBytes;
    for (const int lines : {0, 1, 3, kMaxListedRecords}) {
        MemorySource source(bytes, piece);
        const Utf8Bytes head = readHistoryHead(source, lines);
        const QByteArrayView expected = historyHead(bytes, lines);
        if (head.ok() != referenceUtf8(expected))
            fail("the head read in pieces is judged otherwise than its bytes");
        if (head.ok() && noLongLine && head.bytes != expected)
            fail("the head read in pieces differs from the head of the bytes");
    }
    MemorySource source(bytes, piece);
    const Listing fromPieces = buildListing(readHistoryHead(source, kMaxListedRecords), serial);
    checkSameListing(fromPieces, buildListing(listedValid ? decodeUtf8(listed) : QString(), serial),
                     "the list read in pieces differs from the list of the listed lines");
    for (const int row : {0, 1, 2, 7, kMaxListedRecords - 1, kMaxListedRecords, -1, INT_MAX}) {
        MemorySource rows(bytes, piece);
        std::optional<QStringList> expected;
        if (listedValid && row >= 0 && row < INT_MAX)
            expected = restoreFields(decodeUtf8(historyHead(bytes, std::max(row + 1, kMaxListedRecords))), row);
        if (noLongLine && restoreFields(rows, row) != expected)
            fail("restore read in pieces finds another record");
    }
}

// Lines cut at a small bound keep a prefix of whole characters: the complete fields before a
// "|" when the bound holds one past the start, else as many whole characters as fit.
void checkCutLines(const QByteArray &bytes, qsizetype piece, qsizetype bound)
{
    MemorySource source(bytes, piece);
    HistoryLineReader reader(source, bound, piece);
    const QList<QByteArray> actual = bytes.split('\n');
    qsizetype index = 0;
    while (const auto line = reader.next()) {
        if (index >= actual.size())
            fail("more lines than the text holds");
        const QByteArray &whole = actual[index++];
        const QByteArrayView kept = line->bytes;
        if (line->terminated != (index < actual.size()))
            fail("a line's end is misreported");
        if (line->cut != (whole.size() > bound) || kept.size() > bound || !whole.startsWith(kept))
            fail("a line is cut wrongly");
        if (!line->cut)
            continue;
        const qsizetype bar = QByteArrayView(whole).first(bound).lastIndexOf('|');
        const qsizetype wanted = bar > 0 ? bar : wholeSequencesLength(QByteArrayView(whole).first(bound));
        if (kept.size() != wanted || !referenceUtf8(kept))
            fail("a cut line keeps the wrong prefix");
    }
    if (reader.status() == ReadStatus::Ok && (index != actual.size() - (actual.last().isEmpty() ? 1 : 0)))
        fail("the reader stopped early");
    if (reader.status() == ReadStatus::NotUtf8 && referenceUtf8(bytes))
        fail("the reader refused valid text");
}

void checkSameListing(const Listing &a, const Listing &b, const char *what)
{
    if (a.changed != b.changed || a.entries != b.entries || a.ampName != b.ampName)
        fail(what);
}

// The CSV export's rows, most made from the lines' bytes many at a time, must be the rows csvRow
// makes of each record's decoded fields, and the walk must end where the decoding walk ends.
void checkCsv(const QByteArray &bytes, qsizetype piece)
{
    MemorySource source(bytes, piece);
    QByteArray written;
    const CsvExport exported = writeHistoryCsv(source, [&written](QByteArrayView rows) {
        written += rows;
        return true;
    });
    MemorySource again(bytes, piece);
    QByteArray expected;
    const ScanSummary walked = scanHistoryLines(again, [&expected](const RawScannedLine &line) {
        // Decoded keeping a byte-order mark that opens the line, as the export keeps its bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString text = decoder(line.bytes);
        const QList<QStringView> fields = QStringView(text).split(kFieldSeparator);
        if (!line.cut && fields.size() == kRecordFieldCount)
            expected += csvRow(fields);
        return true;
    });
    if (written.sliced(written.indexOf("\r\n") + 2) != expected)
        fail("the CSV's rows differ from the rows of the decoded fields");
    if (exported.summary.status != walked.status || exported.summary.lines != walked.lines)
        fail("the CSV export ends elsewhere than the walk");
}

void checkListing(const Listing &listing)
{
    if (listing.entries.size() > kMaxListedRecords)
        fail("more entries than the list holds");
    if (!listing.changed && !listing.entries.isEmpty())
        fail("an unchanged listing with entries");
}

void checkRestore(const Utf8Bytes &file, QStringView text, int row)
{
    const auto fromBytes = restoreFields(file, row);
    const auto fromText = restoreFields(text, row);
    if (fromBytes != fromText)
        fail("restore reads another record from the bytes than from the text");
    if (fromText) {
        if (fromText->size() < kReadFieldCount || fromText->at(FieldTime).size() < kShownTimeLength)
            fail("restore accepted a record without fields 0-16");
        selectedDataText(*fromText);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const bool strict = isStrictUtf8(bytes);
    if (strict != referenceUtf8(data, size))
        fail("the strict UTF-8 check disagrees with the byte-sequence table");

    // Pieces of 1 to 17 bytes, chosen by the input itself.
    const qsizetype piece = size > 0 ? 1 + data[0] % 17 : 1;
    Utf8Check check;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        check.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    if (check.finish() != strict)
        fail("the UTF-8 check in pieces disagrees with the whole check");

    Utf8Bytes file;
    file.status = strict ? ReadStatus::Ok : ReadStatus::NotUtf8;
    if (strict)
        file.bytes = bytes;
    // A file that is not UTF-8 is listed like an empty one; its text is still read lossily
    // through the text path, as if it came from elsewhere.
    const QString text = strict ? decodeUtf8(bytes) : QString::fromUtf8(bytes);
    const QString listedText = strict ? text : QString();

    // The serial of the first line's field 1, so the name lookup finds something.
    QString serial = QStringLiteral("100");
    if (const auto first = historyLineAt(text, 0)) {
        const QList<QStringView> fields = first->split(kFieldSeparator);
        if (fields.size() > FieldSerial)
            serial = fields[FieldSerial].toString();
    }

    const Listing fromBytes = buildListing(file, serial);
    const Listing fromText = buildListing(listedText, serial);
    checkListing(fromBytes);
    checkSameListing(fromBytes, fromText, "the list from the bytes differs from the list from the text");
    checkListing(buildListing(text, serial));

    // With diagnostics on, every line is formed into a log line; keep that to modest inputs.
    if (size <= 4096) {
        qsizetype logged = 0;
        const Listing logged1 = buildListing(file, serial, [&](const QString &line) { logged += line.size(); });
        checkSameListing(fromBytes, logged1, "the diagnostics changed the list");
        if (logged == 0)
            fail("no diagnostics");
    }

    for (const int row : {0, 1, 2, 7, kMaxListedRecords - 1, kMaxListedRecords, -1, INT_MAX})
        checkRestore(file, listedText, row);

    checkReadInPieces(bytes, piece, serial);
    checkCutLines(bytes, piece, size > 1 ? 1 + data[1] % 16 : 1);
    checkCsv(bytes, piece);

    const QList<QStringView> lines = historyLines(text, 4);
    if (lines.size() > 4)
        fail("more lines than asked for");
    for (const QStringView line : lines) {
        if (line.isEmpty() || line.contains(u'\n'))
            fail("a counted line is empty or holds a line feed");
        // The entry of the line and of every shorter prefix of its fields.
        const QList<QStringView> fields = line.split(kFieldSeparator);
        for (qsizetype n = 0; n <= std::min<qsizetype>(fields.size(), kRecordFieldCount); ++n) {
            const QString entry = listEntry(static_cast<int>(n), fields.first(n));
            if (!entry.endsWith(u") "))
                fail("a list entry without its end");
        }
    }
    if (strict) {
        const QByteArrayView head = historyHead(bytes, 3);
        if (!QByteArrayView(bytes).startsWith(head))
            fail("the head is not a prefix of the file");
    }
    return 0;
}
