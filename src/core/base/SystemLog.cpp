#include "base/SystemLog.h"

#include <syslog.h>

namespace {
SystemLogSink &sink()
{
    static SystemLogSink current;
    return current;
}
} // namespace

void setSystemLogSink(SystemLogSink newSink) { sink() = std::move(newSink); }

void systemLog(const QString &text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    static const bool opened = (openlog("halvorix", LOG_PID, LOG_USER), true);
    (void)opened;
    // The text is an argument of "%s", so a percent sign in it is written unchanged.
    syslog(LOG_NOTICE, "%s", text.toUtf8().constData());
}
