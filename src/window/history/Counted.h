#pragma once
// "1 record", "3 records": English counts for the history page's messages.
#include <QString>

inline QString counted(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(QString::number(n), QString::fromUtf8(n == 1 ? one : many));
}
