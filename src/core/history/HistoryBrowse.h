#pragma once
// One walk of the whole history file for the history page: the device list, and for a chosen
// serial number its records as list entries (each with its line number, so restore finds the
// record the row shows) and its story for the chart.
#include "history/AmpStory.h"
#include "history/DeviceList.h"
#include "history/HistoryScan.h"

#include <QList>
#include <QString>
#include <QStringList>

// List rows that are not simply the file's first lines.
struct ListedRows {
    QStringList entries; // "%03d. ..." as the full list shows them, numbered from 000
    QList<int> lines;    // the line each entry was built from
};

struct HistoryBrowse {
    QString serial;              // the serial number the rows and the story are for; empty: none
    QList<DeviceEntry> devices;  // the connected module's first
    bool devicesFull = false;
    ListedRows rows;             // the serial's newest records, at most kMaxListedRecords
    AmpStory story;
    ScanSummary summary;
};

// True when the line's field 1 is the serial number (compared as text, as the name lookup does).
bool isRecordOf(const QList<QStringView> &fields, const QString &serial);

HistoryBrowse browseHistory(ByteSource &source, const QString &serial, const QString &connectedSerial,
                            const StopCheck &stop = {});
HistoryBrowse browseHistoryFile(const QString &path, const QString &serial, const QString &connectedSerial,
                                const StopCheck &stop = {});
