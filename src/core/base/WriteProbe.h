#pragma once
#include <QString>

// The write probe proves that the hex file can be written and read back before it is relied on.
void seedProbeGenerator();          // once, at start-up, with the time in seconds
QString nextProbeText();            // "First test # N", N from 0 to 9999
// Writes the probe text as the whole file, atomically, reads it back; true when identical.
bool probeRoundTrip(const QString &path, const QString &probeText);
