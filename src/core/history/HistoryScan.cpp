#include "history/HistoryScan.h"

#include "history/HistoryFile.h"
#include "history/HistoryRecord.h"

QList<QStringView> decodeFields(QByteArrayView bytes, QString &text)
{
    text = QString::fromUtf8(bytes);
    return QStringView(text).split(kFieldSeparator);
}

ScanSummary scanHistoryLines(ByteSource &source, const RawLineVisitor &visit, const StopCheck &stop)
{
    ScanSummary summary;
    HistoryLineReader lines(source);
    for (int number = 0;; ++number) {
        if (stop && stop()) {
            summary.cancelled = true;
            return summary;
        }
        const auto line = lines.next();
        if (!line)
            break;
        QByteArrayView bytes = line->bytes;
        // A byte-order mark opens the text, not its first line (as restore reads it).
        if (number == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        if (!line->terminated || bytes.isEmpty())
            break; // restore counts no line from here on
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        summary.lines = number + 1;
        if (!visit(RawScannedLine{number, bytes, line->cut, line->offset}))
            break;
    }
    summary.status = lines.status();
    summary.error = lines.error();
    return summary;
}

ScanSummary scanHistory(ByteSource &source, const LineVisitor &visit, const StopCheck &stop)
{
    QString text;
    return scanHistoryLines(
        source,
        [&](const RawScannedLine &line) {
            return visit(ScannedLine{line.number, decodeFields(line.bytes, text), line.cut});
        },
        stop);
}

ScanSummary scanHistoryFile(const QString &path, const LineVisitor &visit, const StopCheck &stop)
{
    FileReader file(path);
    if (!file.ok()) {
        ScanSummary none;
        none.status = file.status();
        none.error = file.error();
        return none;
    }
    return scanHistory(file, visit, stop);
}

QString scanProblemText(const ScanSummary &summary)
{
    if (summary.status == ReadStatus::Ok)
        return {};
    if (summary.status == ReadStatus::Missing)
        return QStringLiteral("The history could not be read: %1").arg(summary.error);
    return QStringLiteral("The history could not be read past line %1: %2")
        .arg(QString::number(summary.lines), summary.error);
}

std::optional<QStringList> historyLineFields(const QString &path, int line, const StopCheck &stop)
{
    if (line < 0)
        return std::nullopt;
    std::optional<QStringList> found;
    scanHistoryFile(
        path,
        [&](const ScannedLine &scanned) {
            // Numbers rise by one from 0, so the first not below line is the wanted one; a fault,
            // stop or end before it leaves found empty.
            if (scanned.number < line)
                return true;
            QStringList fields;
            fields.reserve(scanned.fields.size());
            for (const QStringView field : scanned.fields)
                fields.append(field.toString());
            found = std::move(fields);
            return false;
        },
        stop);
    return found;
}
