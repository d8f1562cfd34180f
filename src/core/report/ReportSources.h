#pragma once
// Gathers what is known of one module for its service report: from the files (the history,
// the backups of every image read and sent, the verification log, the tube-type log), and,
// in the window, from the session that has the module as read.
#include "report/ServiceReport.h"

#include <QDateTime>
#include <QString>
#include <optional>

class ModuleSession;

struct ReportFiles {
    QString historyFile; // ~/halvorix.txt
    QString dataFolder;  // the backups, the verification log and the tube-type log
    static ReportFiles of(const ModuleSession &session);
};

// The module as the files know it: as now, its newest backup; as first read today, today's
// first backup when that is a read, otherwise its newest backup from before today.
ReportSources reportSourcesFromFiles(int serial, const ReportFiles &files, const QDateTime &now);

// The same for the module the session has read (its serial), with the module as last read as
// now and the session's own last write's outcome when that is this module's; none when nothing
// was read.
std::optional<ReportSources> reportSourcesFromSession(const ModuleSession &session, const QDateTime &now);

// The serial's last outcome in the verification log; none when it holds none or cannot be read.
std::optional<WriteCheck> lastLoggedCheck(const QString &logPath, int serial);
