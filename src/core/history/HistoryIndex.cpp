#include "history/HistoryIndex.h"

#include "history/HistoryFile.h"
#include "history/HistoryListing.h"
#include "history/HistoryRecord.h"

#include <QMutexLocker>

namespace {

// The bytes of field `index` of a line, or nothing when the line has fewer fields.
std::optional<QByteArrayView> fieldBytes(QByteArrayView line, int index)
{
    qsizetype from = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype bar = line.indexOf('|', from);
        if (bar < 0)
            return std::nullopt;
        from = bar + 1;
    }
    const qsizetype bar = line.indexOf('|', from);
    return line.sliced(from, (bar < 0 ? line.size() : bar) - from);
}

// Reads counted line `number` again where the index found it: its fields as the walk gives them.
class LineRereader
{
public:
    explicit LineRereader(const QString &path) : m_file(path) {}
    bool ok() const { return m_file.ok(); }

    std::optional<ScannedLine> read(const HistoryIndex &index, int number)
    {
        if (number < 0 || number >= index.offsets.size() || !m_file.seek(index.offsets[number]))
            return std::nullopt;
        HistoryLineReader lines(m_file, kMaxKeptLineBytes, 4096);
        const auto line = lines.next();
        if (!line || !line->terminated)
            return std::nullopt;
        QByteArrayView bytes = line->bytes;
        if (number == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (bytes.isEmpty())
            return std::nullopt;
        return ScannedLine{number, decodeFields(bytes, m_text), line->cut};
    }

private:
    FileReader m_file;
    QString m_text;
};

// The browse of a serial number's records from the index: the rows and the story, as the walk
// of the whole file makes them. Nothing when a record could not be read again.
std::optional<HistoryBrowse> browseIndexed(const HistoryIndex &index, const QString &serial,
                                           const QString &connectedSerial, const StopCheck &stop)
{
    HistoryBrowse out;
    out.serial = serial;
    out.devices = index.devices.devices(connectedSerial);
    out.devicesFull = index.devices.full();
    out.summary = index.summary;
    if (serial.isEmpty())
        return out;
    const auto key = HistoryIndex::keyOf(serial.toUtf8());
    if (!key)
        return std::nullopt; // not a serial number the index keeps: the walk answers
    LineRereader file(index.path);
    if (!file.ok())
        return std::nullopt;
    StoryCollector story;
    for (const int number : index.records.value(*key)) {
        if (stop && stop()) {
            out.summary.cancelled = true;
            break;
        }
        const auto line = file.read(index, number);
        if (!line || !isRecordOf(line->fields, serial))
            return std::nullopt;
        if (out.rows.lines.size() < kMaxListedRecords) {
            out.rows.entries.append(listEntry(int(out.rows.lines.size()), line->fields));
            out.rows.lines.append(number);
        }
        story.add(number, line->fields);
        if (out.rows.lines.size() >= kMaxListedRecords && story.done())
            break; // nothing further would be listed or drawn
    }
    out.story = story.take();
    return out;
}

} // namespace

std::optional<quint64> HistoryIndex::keyOf(QByteArrayView serial)
{
    if (serial.isEmpty() || serial.size() > 10)
        return std::nullopt;
    quint64 value = 0;
    for (const char c : serial) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + quint64(c - '0');
    }
    return value * 16 + quint64(serial.size()); // the length tells "012" from "12"
}

std::optional<HistoryIndex> HistoryIndex::build(const QString &path, const StopCheck &stop)
{
    HistoryIndex index;
    index.path = path;
    const auto before = FileStamp::of(path, FileStamp::Links::Follow);
    if (!before)
        return std::nullopt;
    index.stamp = *before;
    FileReader file(path);
    if (!file.ok())
        return std::nullopt;
    // A device's name is that of its newest record with a name field, as the device list takes it.
    QHash<quint64, bool> named;
    index.summary = scanHistoryLines(
        file,
        [&](const RawScannedLine &line) {
            index.offsets.append(line.offset);
            const auto serial = fieldBytes(line.bytes, FieldSerial);
            const auto key = serial ? keyOf(*serial) : std::nullopt;
            if (!key)
                return true;
            index.records[*key].append(line.number);
            bool &settled = named[*key]; // named, or not listed at all
            if (!settled) {
                const auto name = fieldBytes(line.bytes, FieldAmpName);
                const bool listed = index.devices.add(QString::fromLatin1(*serial),
                                                      name ? std::optional(QString::fromUtf8(*name)) : std::nullopt);
                settled = name.has_value() || !listed;
            }
            return true;
        },
        stop);
    if (index.summary.cancelled || FileStamp::of(path, FileStamp::Links::Follow) != before)
        return std::nullopt;
    return index;
}

std::shared_ptr<const HistoryIndex> HistoryIndexCache::fresh(const QString &path) const
{
    std::shared_ptr<const HistoryIndex> index;
    {
        QMutexLocker lock(&m_mutex);
        index = m_index;
    }
    if (!index || index->path != path || FileStamp::of(path, FileStamp::Links::Follow) != index->stamp)
        return nullptr;
    return index;
}

HistoryBrowse HistoryIndexCache::browse(const QString &path, const QString &serial, const QString &connectedSerial,
                                        const StopCheck &stop)
{
    auto index = fresh(path);
    if (!index) {
        auto made = HistoryIndex::build(path, stop);
        if (!made)
            return browseHistoryFile(path, serial, connectedSerial, stop);
        index = std::make_shared<const HistoryIndex>(std::move(*made));
        QMutexLocker lock(&m_mutex);
        m_index = index;
    }
    auto answer = browseIndexed(*index, serial, connectedSerial, stop);
    // The file changed while its records were read again: the walk answers, as it did before.
    if (!answer || (!answer->summary.cancelled && FileStamp::of(path, FileStamp::Links::Follow) != index->stamp))
        return browseHistoryFile(path, serial, connectedSerial, stop);
    return *answer;
}

std::optional<QStringList> HistoryIndexCache::lineFields(const QString &path, int line, const StopCheck &stop)
{
    const auto index = fresh(path);
    if (!index || line < 0 || line >= index->offsets.size())
        return historyLineFields(path, line, stop);
    LineRereader file(path);
    const auto read = file.ok() ? file.read(*index, line) : std::nullopt;
    if (!read || FileStamp::of(path, FileStamp::Links::Follow) != index->stamp)
        return historyLineFields(path, line, stop);
    QStringList fields;
    fields.reserve(read->fields.size());
    for (const QStringView field : read->fields)
        fields.append(field.toString());
    return fields;
}
