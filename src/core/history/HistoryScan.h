#pragma once
// Walks every counted line of a history file, front to back, in bounded memory: the lines the
// list and restore count (a line ends with "\n" and is not empty; the walk ends at the first
// line that is not), numbered as restore numbers them, so a line number found here restores
// the same record. Used by the device list, the filter, the chart and the export.
#include "base/TextFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

struct ScannedLine {
    int number = 0;              // from 0, as restore counts it
    QList<QStringView> fields;   // split at every "|"; a line end's "\r" is not part of them
    bool cut = false;            // longer than the readers keep: only its first fields are here
};

// A counted line as bytes, before it is decoded: valid UTF-8, a byte-order mark opening the file
// and a line end's "\r" already taken off.
struct RawScannedLine {
    int number = 0;
    QByteArrayView bytes; // valid until the walk moves on
    bool cut = false;
    qint64 offset = 0;    // where the line starts in the file, in bytes
};

// The fields of a line's bytes, decoded and split at every "|"; the views point into `text`.
QList<QStringView> decodeFields(QByteArrayView bytes, QString &text);

struct ScanSummary {
    ReadStatus status = ReadStatus::Ok; // NotUtf8 / Unreadable: the walk stopped at a fault
    QString error;
    int lines = 0;          // counted lines walked
    bool cancelled = false; // stopped because it was asked to
    bool ok() const { return status == ReadStatus::Ok && !cancelled; }
};

// Returns false to end the walk early.
using LineVisitor = std::function<bool(const ScannedLine &)>;
using RawLineVisitor = std::function<bool(const RawScannedLine &)>;
// Asked between lines; true stops the walk (cancelled is set).
using StopCheck = std::function<bool()>;

ScanSummary scanHistory(ByteSource &source, const LineVisitor &visit, const StopCheck &stop = {});
// The same walk without decoding: for work on the bytes themselves (the CSV, the index).
ScanSummary scanHistoryLines(ByteSource &source, const RawLineVisitor &visit, const StopCheck &stop = {});
ScanSummary scanHistoryFile(const QString &path, const LineVisitor &visit, const StopCheck &stop = {});

// What a scan that ended early says about the rest of the file, for the window's messages:
// "The history could not be read past line 412: <reason>". Empty when it read to the end.
QString scanProblemText(const ScanSummary &summary);

// The fields of counted line `line` as far as the line goes (a short or damaged line too), or
// nothing when the file holds no such line or cannot be read up to it.
std::optional<QStringList> historyLineFields(const QString &path, int line, const StopCheck &stop = {});
