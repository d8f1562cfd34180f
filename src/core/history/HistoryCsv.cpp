#include "history/HistoryCsv.h"

#include "history/HistoryBrowse.h"
#include "history/HistoryRecord.h"
#include "history/RecordFields.h"

QString csvField(QStringView field)
{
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

CsvExport exportHistoryCsv(const QString &historyPath, const QString &csvPath, const QString &serial,
                           const StopCheck &stop)
{
    CsvExport out;
    FileReader history(historyPath);
    if (!history.ok()) {
        out.summary.status = history.status();
        out.summary.error = history.error();
        out.error = scanProblemText(out.summary);
        return out;
    }
    AtomicFileWriter csv(csvPath);
    QList<QString> labels;
    for (const RecordFieldInfo &field : kRecordFields)
        labels.append(recordFieldLabel(field.index));
    if (!csv.open() || !csv.write(csvRow(QList<QStringView>(labels.begin(), labels.end())))) {
        out.error = csv.error();
        return out;
    }
    bool writing = true;
    out.summary = scanHistory(
        history,
        [&](const ScannedLine &line) {
            if (!serial.isEmpty() && !isRecordOf(line.fields, serial))
                return true;
            if (line.cut || line.fields.size() != kRecordFieldCount) {
                ++out.skipped;
                return true;
            }
            writing = csv.write(csvRow(line.fields));
            ++out.written;
            return writing;
        },
        stop);
    if (out.summary.cancelled) {
        out.error = QStringLiteral("The export was stopped.");
        return out; // nothing is put in place
    }
    if (!writing || !csv.commit())
        out.error = csv.error();
    return out;
}
