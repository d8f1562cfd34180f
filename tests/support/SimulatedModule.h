#pragma once
// The simulated programmer's files in a scratch home, shared by the window and session harnesses.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace simulated {

// Writes the module's 128 bytes as the simulator keeps them: 16 lines of 8 hex bytes.
void writeModule(const QString &home, const QByteArray &bytes);
// The command lines the simulator was given, oldest first (its log: words joined by tabs),
// without the version queries.
QList<QStringList> calls(const QString &home);
// The fault the next runs play; empty: none.
void setFault(const QString &fault);

} // namespace simulated
