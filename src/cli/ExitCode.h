#pragma once
// The tool's exit statuses, as its manual page documents them.

enum ExitCode : int {
    ExitSuccess = 0,
    ExitRefused = 1,    // a check refused the values; nothing was sent
    ExitProgrammer = 2, // the programmer or the module failed, or did not answer in time
    ExitFile = 3,       // the hex file, the history file, the home folder or the lock
    ExitUsage = 64,     // the command line is wrong (as sysexits' EX_USAGE)
};
