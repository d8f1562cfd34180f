/*
 * Feeds every scanned line to the device list and, when a serial number is chosen, its matching
 * lines to the rows and the story, so one read of the history serves all three. The two public
 * functions differ only in the scan they pass in.
 */
#include "history/HistoryBrowse.h"

#include "history/HistoryListing.h"

namespace {

HistoryBrowse browse(const QString &serial, const QString &connectedSerial,
                     const std::function<ScanSummary(const LineVisitor &)> &scan)
{
    HistoryBrowse out;
    out.serial = serial;
    DeviceList devices;
    StoryCollector story;
    out.summary = scan([&](const ScannedLine &line) {
        devices.add(line.fields);
        if (!serial.isEmpty() && isRecordOf(line.fields, serial)) {
            // Rows and story have separate limits, so a record past the row limit still goes to
            // the story. The entry takes its number from the size of lines before that list grows,
            // which keeps entry n and line n a pair.
            if (out.rows.lines.size() < kMaxListedRecords) {
                out.rows.entries.append(listEntry(int(out.rows.lines.size()), line.fields));
                out.rows.lines.append(line.number);
            }
            story.add(line.number, line.fields);
        }
        // The walk goes on even when the rows are full, since older lines may still hold new
        // devices.
        return true;
    });
    out.devices = devices.devices(connectedSerial);
    out.devicesFull = devices.full();
    out.story = story.take();
    return out;
}

} // namespace

bool isRecordOf(const QList<QStringView> &fields, const QString &serial)
{
    return fields.size() > FieldSerial && fields[FieldSerial] == serial;
}

HistoryBrowse browseHistory(ByteSource &source, const QString &serial, const QString &connectedSerial,
                            const StopCheck &stop)
{
    return browse(serial, connectedSerial,
                  [&](const LineVisitor &visit) { return scanHistory(source, visit, stop); });
}

HistoryBrowse browseHistoryFile(const QString &path, const QString &serial, const QString &connectedSerial,
                                const StopCheck &stop)
{
    return browse(serial, connectedSerial,
                  [&](const LineVisitor &visit) { return scanHistoryFile(path, visit, stop); });
}
