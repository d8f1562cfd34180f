#include "history/HistoryListing.h"

#include "history/HistoryFile.h"
#include "history/HistoryRecord.h"

#include <QStringDecoder>

#include <algorithm>
#include <climits>

namespace {

// A literal followed by the record field that fills the placeholder after it.
struct Piece {
    QStringView before;
    int field;
};

constexpr Piece kEntryPieces[] = {
    {u". ", FieldTime},
    {u" ID:(", FieldSerial},
    {u") Amp:(", FieldAmpName},
    {u") Notes: (", FieldNotes},
    {u") Bias Current Audio: (", FieldBiasAudio1},
    {u",", FieldBiasAudio1 + 1},
    {u",", FieldBiasAudio1 + 2},
    {u",", FieldBiasAudio1 + 3},
    {u") Bias Current Idle: (", FieldBiasIdle1},
    {u",", FieldBiasIdle1 + 1},
    {u",", FieldBiasIdle1 + 2},
    {u",", FieldBiasIdle1 + 3},
    {u") Fault Current: (", FieldFaultCurrentMin},
    {u"-", FieldFaultCurrentMax},
    {u") Fault Time: (", FieldFaultTime},
    {u") Audio Threshold: (", FieldAudioThreshold},
};
constexpr QStringView kEntryEnd = u") ";

constexpr Piece kSelectedPieces[] = {
    {u"Selected Data: ", FieldTime},
    {u" ID:(", FieldSerial},
    {u") Amp:(", FieldAmpName},
    {u") Bias Current Audio: (", FieldBiasAudio1},
    {u",", FieldBiasAudio1 + 1},
    {u",", FieldBiasAudio1 + 2},
    {u",", FieldBiasAudio1 + 3},
    {u") Bias Current Idle: (", FieldBiasIdle1},
    {u",", FieldBiasIdle1 + 1},
    {u",", FieldBiasIdle1 + 2},
    {u",", FieldBiasIdle1 + 3},
    {u") Fault Current: (", FieldFaultCurrentMin},
    {u"-", FieldFaultCurrentMax},
    {u") Fault Time: (", FieldFaultTime},
    {u") Audio Threshold: (", FieldAudioThreshold},
};
constexpr QStringView kSelectedEnd = u")";

template <typename Fields, std::size_t N>
void appendFilled(QString &out, const Piece (&pieces)[N], QStringView end, const Fields &fields)
{
    for (const Piece &piece : pieces) {
        out += piece.before;
        if (piece.field >= fields.size())
            continue; // missing from a short line: shown as empty text
        const QStringView value(fields[piece.field]);
        out += piece.field == FieldTime ? value.left(kShownTimeLength) : value;
    }
    out += end;
}

QList<QStringView> viewsOf(const QStringList &fields)
{
    QList<QStringView> views;
    views.reserve(fields.size());
    for (const QString &field : fields)
        views.append(field);
    return views;
}

// What a listing is built for: the list and the name, or the name alone (no entries are formed
// and the walk ends at the first match).
enum class Wanted { EntriesAndName, NameOnly };

// Steps after the length check: one entry per counted line, at most 300, and the name lookup.
Listing listLines(QStringView text, const QString &serial, const HistoryLog &log, Wanted wanted)
{
    Listing listing;
    listing.changed = true;
    if (log)
        log(QStringLiteral("Loading(3.2): found_str [%1]\n").arg(text.indexOf(u'\n')));
    HistoryLines walk(text);
    for (int number = 0; number < kMaxListedRecords; ++number) {
        const auto line = walk.next();
        if (!line)
            break;
        if (log)
            log(QStringLiteral("Loading(3.3): num:[%1] line [%2]\n").arg(QString::number(number), *line));
        const QList<QStringView> fields = line->split(kFieldSeparator);
        if (log)
            log(fields[FieldTime].toString() + u'\n');
        if (!listing.ampName && fields.size() > FieldAmpName && fields[FieldSerial] == serial) {
            listing.ampName = fields[FieldAmpName].toString();
            if (wanted == Wanted::NameOnly)
                break;
        }
        if (wanted == Wanted::EntriesAndName)
            listing.entries.append(listEntry(number, fields));
    }
    return listing;
}

Listing buildFromText(QStringView text, const QString &serial, const HistoryLog &log, Wanted wanted)
{
    if (log)
        log(QStringLiteral("Loading(3.1): str_len_1: [%1] file contents [%2]\n")
                .arg(QString::number(text.size()), text));
    const QString defaultRecord = QString::fromLatin1(kDefaultRecord);
    if (text.isEmpty()) {
        text = defaultRecord; // listed only; nothing is written to the file
        if (log)
            log(QStringLiteral("Loading(3.15): str_len_1: [%1] file contents [%2]\n")
                    .arg(QString::number(text.size()), text));
    }
    if (text.size() < kMinimumListedLength)
        return {};
    return listLines(text, serial, log, wanted);
}

Listing buildFromBytes(const Utf8Bytes &file, const QString &serial, const HistoryLog &log, Wanted wanted)
{
    if (!file.ok())
        return buildFromText(QStringView(), serial, log, wanted);
    // The diagnostics show the whole text, and a short text needs its exact length.
    if (log || !hasAtLeastLength(file.bytes, kMinimumListedLength))
        return buildFromText(decodeUtf8(file.bytes), serial, log, wanted);
    return listLines(decodeUtf8(historyHead(file.bytes, kMaxListedRecords)), serial, log, wanted);
}

} // namespace

QString listEntry(int number, const QList<QStringView> &fields)
{
    QString out;
    qsizetype size = 160;
    for (const QStringView field : fields)
        size += field.size();
    out.reserve(size);
    const QString digits = QString::number(number);
    for (qsizetype i = digits.size(); i < 3; ++i)
        out += u'0';
    out += digits;
    appendFilled(out, kEntryPieces, kEntryEnd, fields);
    return out;
}

QString listEntry(int number, const QStringList &fields)
{
    return listEntry(number, viewsOf(fields));
}

QString selectedDataText(const QStringList &fields)
{
    QString out;
    appendFilled(out, kSelectedPieces, kSelectedEnd, fields);
    return out;
}

Listing buildListing(QStringView text, const QString &serial, const HistoryLog &log)
{
    return buildFromText(text, serial, log, Wanted::EntriesAndName);
}

Listing buildListing(const Utf8Bytes &file, const QString &serial, const HistoryLog &log)
{
    return buildFromBytes(file, serial, log, Wanted::EntriesAndName);
}

Listing loadHistoryListing(const QString &path, const QString &serial, const HistoryLog &log)
{
    if (log)
        log(QStringLiteral("Loading(3): Records from %1\n").arg(path));
    // Only the listed lines are read; the diagnostics quote those.
    return buildListing(readHistoryHead(path, kMaxListedRecords), serial, log);
}

Listing ListingCache::load(const QString &path, const QString &serial, const HistoryLog &log)
{
    // Stamped before the read: a file written while it is read is read again the next time.
    const std::optional<FileStamp> stamp = FileStamp::of(path, FileStamp::Links::Follow);
    if (!log && stamp && stamp == stamp_ && path == path_ && serial == serial_)
        return listing_;
    listing_ = loadHistoryListing(path, serial, log);
    path_ = path;
    serial_ = serial;
    stamp_ = stamp;
    return listing_;
}

std::optional<QString> ampNameFromFile(const QString &path, const QString &serial)
{
    return buildFromBytes(readHistoryHead(path, kMaxListedRecords), serial, {}, Wanted::NameOnly).ampName;
}

namespace {

std::optional<QStringList> restoreFieldsOfLine(QStringView line)
{
    const QList<QStringView> fields = line.split(kFieldSeparator);
    if (fields.size() < kReadFieldCount || fields[FieldTime].size() < kShownTimeLength)
        return std::nullopt;
    QStringList copies;
    copies.reserve(fields.size());
    for (const QStringView field : fields)
        copies.append(field.toString());
    return copies;
}

} // namespace

std::optional<QStringList> restoreFields(QStringView text, int row)
{
    const auto line = historyLineAt(text, row);
    if (!line)
        return std::nullopt;
    return restoreFieldsOfLine(*line);
}

std::optional<QStringList> restoreFields(const Utf8Bytes &file, int row)
{
    if (!file.ok() || row < 0 || row == INT_MAX)
        return std::nullopt;
    return restoreFields(decodeUtf8(historyHead(file.bytes, row + 1)), row);
}

std::optional<QStringList> restoreFields(ByteSource &source, int row)
{
    if (row < 0 || row == INT_MAX)
        return std::nullopt;
    // The row is found in the same lines the list is built from, and only when those are UTF-8,
    // so restore never reads a record the list did not show.
    const int lastLine = std::max(row + 1, kMaxListedRecords);
    HistoryLineReader lines(source);
    std::optional<QStringList> found;
    bool counted = true; // still within the counted lines
    for (int number = 0; number < lastLine; ++number) {
        const auto line = lines.next();
        if (!line)
            break;
        QByteArrayView bytes = line->bytes;
        // A byte-order mark opens the text, not its first line; anywhere else it is a character.
        if (number == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        counted = counted && line->terminated && !bytes.isEmpty();
        if (counted && number == row) {
            QStringDecoder decoder(QStringDecoder::Utf8,
                                   QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            const QString text = decoder.decode(bytes);
            found = restoreFieldsOfLine(text);
        }
    }
    if (lines.status() != ReadStatus::Ok)
        return std::nullopt;
    return found;
}

std::optional<QStringList> restoreFieldsFromFile(const QString &path, int row)
{
    FileReader file(path);
    if (!file.ok())
        return std::nullopt;
    return restoreFields(file, row);
}
