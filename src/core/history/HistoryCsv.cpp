/*
 * Converts history records to CSV rows and passes them one at a time to a sink, so the whole
 * export is never held in memory. exportHistoryCsv supplies a sink that writes to an atomic file
 * writer and commits it only when the export succeeded.
 */
#include "history/HistoryCsv.h"

#include "history/HistoryBrowse.h"
#include "history/HistoryRecord.h"
#include "history/RecordFields.h"

QString csvField(QStringView field)
{
    static constexpr QStringView kFormulaStarts = u"=+-@\t\r";
    // The recursion goes one level deep, because the field now starts with an apostrophe. Quoting
    // comes after the prefix: -5,2 becomes "'-5,2" with the apostrophe inside the quotes. Negative
    // numbers get the apostrophe too.
    if (!field.isEmpty() && kFormulaStarts.contains(field.front()))
        return csvField(QString(u'\'' + field.toString()));
    const bool quoted = field.contains(u',') || field.contains(u'"') || field.contains(u'\n')
                        || field.contains(u'\r');
    if (!quoted)
        return field.toString();
    QString out;
    out.reserve(field.size() + 8);
    out += u'"';
    for (const QChar c : field) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

QByteArray csvRow(const QList<QStringView> &fields)
{
    QString row;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += u',';
        row += csvField(fields[i]);
    }
    row += QStringLiteral("\r\n");
    return row.toUtf8();
}

CsvExport writeHistoryCsv(ByteSource &history, const CsvSink &sink, const QString &serial, const StopCheck &stop)
{
    CsvExport out;
    // The header row is built from views into these strings, so the list must outlive that call.
    QList<QString> labels;
    for (const RecordFieldInfo &field : kRecordFields)
        labels.append(recordFieldLabel(field.index));
    if (!sink(csvRow(QList<QStringView>(labels.begin(), labels.end())))) {
        out.error = QStringLiteral("The CSV could not be written.");
        return out;
    }
    // Tells a sink failure apart from a walk that ended by itself or was stopped.
    bool writing = true;
    out.summary = scanHistory(
        history,
        [&](const ScannedLine &line) {
            // The filter runs before the field count, so with a serial given, skipped counts only
            // that device's lines; a line too short to hold a serial is passed over uncounted.
            if (!serial.isEmpty() && !isRecordOf(line.fields, serial))
                return true;
            if (line.cut || line.fields.size() != kRecordFieldCount) {
                ++out.skipped;
                return true;
            }
            writing = sink(csvRow(line.fields));
            ++out.written;
            return writing;
        },
        stop);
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
