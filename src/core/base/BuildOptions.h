#pragma once
// The build's settings (CMake options): the diagnostic levels and the restricted editor. The
// program never changes them; tests may.

extern int debug;       // diagnostic level: 1 system log, 2 also the log view, 3 verbose
extern int task_debug;  // process-runner traces go to the system log above 2
extern bool ZKTenabled; // restricted editor (tube types required, idle bias 10-30 mA, fault settings locked)
