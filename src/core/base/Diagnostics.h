#pragma once
// The program's diagnostics as logging categories, so no level lives in a global variable:
// halvorix.session (the session's messages), halvorix.task (the process runner's traces) and
// halvorix.window (the window's own log). A category's info messages go to the system log,
// its debug messages are the verbose ones; at level 0 every category is silent.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSession)
Q_DECLARE_LOGGING_CATEGORY(lcTask)
Q_DECLARE_LOGGING_CATEGORY(lcWindow)

// The two diagnostic levels the build chooses.
struct DiagnosticLevels {
    int level = 0;     // 0 silent, 1 system log, 2 also the window's log view, 3 also the verbose messages
    int taskLevel = 0; // the process runner traces to the system log above 2

    static constexpr DiagnosticLevels ofBuild() { return {HALVORIX_DEBUG_LEVEL, HALVORIX_TASK_DEBUG_LEVEL}; }
};

// Writes text to the system log when the category's info messages are on (level 1 and up),
// so at level 0 nothing reaches it.
void logInfo(const QLoggingCategory &category, const QString &text);

// Switches the categories to the levels: info from level 1, debug from level 3, the process
// runner's debug when its level is above 2. QT_LOGGING_RULES, when set, still has the last word.
void applyDiagnosticLevels(const DiagnosticLevels &levels);
