#pragma once
// Program-wide state shared by the controller's operations. Only the main thread touches it.
#include <QString>

extern int debug;          // diagnostic level: 1 system log, 2 also the log view, 3 verbose
extern int task_debug;     // process-runner traces go to the system log above 2
extern bool ZKTenabled;    // restricted editor (tube types required, idle bias 10-30 mA, fault settings locked)
extern bool JustResetting; // the next doSave sends the image unchanged, without reading the window
extern int countTimes;     // counted refresh-timer ticks since the last reset

extern QString dataFileName;   // "~/halvorix.hex"
extern QString dataFile;       // dataFileName with "~" expanded
extern QString recordFileName; // "~/halvorix.txt"
extern QString recordFile;     // recordFileName with "~" expanded
extern QString filterID;
extern bool filtering;

// Replaces a leading "~" with the user's home folder.
QString expandTilde(const QString &path);
