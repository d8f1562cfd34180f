/*
 * Exchanges the module's content, the call log and the fault with the simulator, through two files
 * in the home's sim folder and one environment variable. The folder must exist before
 * writeModule() is called.
 */
#include "support/SimulatedModule.h"

#include "programmer/VersionQuery.h"

#include <QFile>

namespace simulated {

void writeModule(const QString &home, const QByteArray &bytes)
{
    QByteArray text;
    // Missing bytes become 00 and those past 128 are dropped. The cast to quint8 keeps 0xFF from
    // being formatted as a negative number where char is signed.
    for (int i = 0; i < 128; ++i) {
        text += QByteArray::number(quint8(i < bytes.size() ? bytes[i] : 0), 16).rightJustified(2, '0').toUpper();
        text += (i % 8 == 7) ? "\n" : " ";
    }
    QFile file(home + QStringLiteral("/sim/module.hex"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the simulated module");
    file.write(text);
}

QList<QStringList> calls(const QString &home)
{
    QList<QStringList> result;
    QFile file(home + QStringLiteral("/sim/calls.log"));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        // The start page's version query asks the programmer, not the module.
        if (line != QLatin1StringView(programmer::kVersionQueryWord))
            result.append(line.split(u'\t'));
    }
    return result;
}

void setFault(const QString &fault)
{
    if (fault.isEmpty())
        qunsetenv("PK2CMD_SIM_FAULT");
    else
        qputenv("PK2CMD_SIM_FAULT", fault.toUtf8());
}

} // namespace simulated
