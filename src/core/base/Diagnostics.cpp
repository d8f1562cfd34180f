#include "base/Diagnostics.h"

#include "base/SystemLog.h"

// Debug and info are off until the levels are applied.
Q_LOGGING_CATEGORY(lcSession, "halvorix.session", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTask, "halvorix.task", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWindow, "halvorix.window", QtWarningMsg)

void logInfo(const QLoggingCategory &category, const QString &text)
{
    if (category.isInfoEnabled())
        systemLog(text);
}

void applyDiagnosticLevels(const DiagnosticLevels &levels)
{
    const auto set = [](const char *category, bool info, bool debug) {
        return QStringLiteral("%1.info=%2\n%1.debug=%3\n")
            .arg(QLatin1StringView(category), info ? u"true" : u"false", debug ? u"true" : u"false");
    };
    // All categories go in one call because setFilterRules() replaces the rules set before. At
    // level 2 and task level 3, session and window get info only, while task gets info and debug.
    QLoggingCategory::setFilterRules(set("halvorix.session", levels.level >= 1, levels.level > 2)
                                     + set("halvorix.window", levels.level >= 1, levels.level > 2)
                                     + set("halvorix.task", levels.taskLevel > 2, levels.taskLevel > 2));
}
