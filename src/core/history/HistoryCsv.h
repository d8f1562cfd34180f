#pragma once
// The history as CSV (RFC 4180: comma-separated, fields with a comma, a quote or a line break
// quoted, quotes doubled, lines ending with CRLF), a header row of field names and units first,
// for the shop's own records.
#include "history/HistoryScan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>

// One field as RFC 4180 writes it. A field a spreadsheet would take for a formula (beginning
// with "=", "+", "-", "@", a tab or a carriage return) gets a leading apostrophe, so it opens as
// the text it is.
QString csvField(QStringView field);
// One row: the fields quoted as needed, joined by ",", ending with "\r\n".
QByteArray csvRow(const QList<QStringView> &fields);

struct CsvExport {
    int written = 0; // records written, the header row not counted
    int skipped = 0; // lines left out: not 24 fields, or cut by the readers' line limit
    // The first of them (kNamedSkips at most), so what is said can name them.
    struct Skip {
        int line = 0;     // from 0, as restore counts
        bool cut = false; // longer than the readers keep
    };
    static constexpr int kNamedSkips = 10;
    QList<Skip> skips;
    ScanSummary summary; // where the walk stopped when the history could not be read to its end
    QString error;   // why no CSV file was put in place (the history or the CSV file failed)
    bool ok() const { return error.isEmpty(); }
};

// The lines an export left out, for the technician: "Left out: line 4 (longer than 256 KB), line
// 9 (not a record of 24 fields)." Empty when none was.
QString skippedLinesText(const CsvExport &exported);

// Receives the CSV piece by piece; false stops the export (the receiver knows why).
using CsvSink = std::function<bool(QByteArrayView)>;

// Writes the header row and every record of the history, or only the serial number's, newest
// first, to the sink, reading the history line by line. The walk ends where the history cannot
// be read further (summary says where).
CsvExport writeHistoryCsv(ByteSource &history, const CsvSink &sink, const QString &serial = {},
                          const StopCheck &stop = {});

// Writes every record of the history file, or only the serial number's when it is not empty,
// newest first, to csvPath (replaced atomically). A history that cannot be read past some line
// is exported as far as it goes (summary says where it stopped).
CsvExport exportHistoryCsv(const QString &historyPath, const QString &csvPath, const QString &serial = {},
                           const StopCheck &stop = {});
