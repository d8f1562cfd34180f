#pragma once
// The service report's fields: what a technician hands the customer after a visit, as plain
// texts and rows, so the window and the command-line tool print the same report and a test can
// read it without printing. Made from what is known of one module (ReportSources).
#include "eeprom/EepromImage.h"
#include "history/AmpStory.h"
#include "session/TubeTypeLog.h"
#include "session/Verification.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct ShopDetails {
    QString name;
    QString address; // may hold line breaks
    QString technician;
    bool operator==(const ShopDetails &) const = default;
};

// One named value as the report shows it: "Idle bias current, tube 1", "25 mA".
struct ReportLine {
    QString name;
    QString value;
    bool operator==(const ReportLine &) const = default;
};

// A value the visit changed: "Idle bias current, tube 1", "25 mA", "22 mA".
struct ReportChange {
    QString name;
    QString before;
    QString after;
    bool operator==(const ReportChange &) const = default;
};

inline constexpr int kReportHistoryRows = 20; // the newest records, about a page

struct ServiceReport {
    ShopDetails shop;
    QDateTime madeAt; // local time
    QString ampName;  // empty when the history names none
    int serial = 0;
    std::optional<int> version;   // none when no image of the module is known
    QList<ReportLine> settings;   // the settings as the module holds them now, with units
    QList<ReportLine> tubeTypes;  // of the last write; empty when none was recorded
    QList<ReportLine> counters;
    QList<ReportChange> changes;  // the module as first read today -> as now
    QString changesNote;          // what the change list means, or why there is none
    QString verification;         // "Written and verified at ...", or why not
    QString lastWrite;            // what the last write was (its notes), when one is known
    QStringList historyHeader;
    QList<QStringList> historyRows; // newest first, at most kReportHistoryRows
    int historyLeftOut = 0;         // the serial's older records not in the table
    AmpStory story;                 // for the chart: bias and hours over time
    QString notes;                  // the notes of this visit
};

// What is known of the module the report is for.
struct ReportSources {
    ShopDetails shop;
    QDateTime now;
    int serial = 0;
    std::optional<EepromImage> current;    // the module as read now, or as last written and verified
    std::optional<EepromImage> visitStart; // the module as first read today; none: not read before today's writes
    bool visitedToday = false;             // an image of the module was read or sent today
    std::optional<WriteCheck> lastCheck;   // the last write's outcome
    std::optional<TubeTypes> tubeTypes;    // of the last write
    QList<QStringList> records;            // the serial's history records, newest first (all fields)
    int recordsLeftOut = 0;                // further, older records of the serial
    AmpStory story;
    QString notes;
};

ServiceReport serviceReport(const ReportSources &sources);

// The verification state as the report says it.
QString verificationText(const std::optional<WriteCheck> &check);
