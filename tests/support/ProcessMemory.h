#pragma once
// The test process's own memory figures, from /proc/self/status.
#include <QByteArray>
#include <QFile>

// The kilobytes of a status field, named with its colon ("VmRSS:", "VmHWM:"), or -1.
inline qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
