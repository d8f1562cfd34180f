#pragma once
#include <QString>
#include <functional>

// The system log (syslog with ident "halvorix"); tests replace the sink to see what is written.
using SystemLogSink = std::function<void(const QString &)>;
void setSystemLogSink(SystemLogSink sink); // empty: back to syslog
void systemLog(const QString &text);
