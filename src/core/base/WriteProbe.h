#pragma once
#include <QString>

// The write probe proves that the hex file can be written and read back before it is relied on.
void seedProbeGenerator();          // once, at start-up, with the time in seconds
QString nextProbeText();            // "First test # N", N from 0 to 9999
// Writes the probe text as the whole file, atomically, reads it back; true when identical.
// The write is checked before it replaces the file (written, synced, then renamed), so on a
// full disk or past the file-size limit the old file stays as it was. A link at the path is
// replaced by the new file; what it pointed to is left alone. On false, cause (when
// given) receives why in the system's own words ("No space left on device", "File too large"),
// or says that the text read back differs.
bool probeRoundTrip(const QString &path, const QString &probeText, QString *cause = nullptr);
