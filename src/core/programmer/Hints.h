#pragma once
// One short line of what to check after a programmer run failed, for the technician to read
// next to the programmer's own words. Pure: the window and the command-line tool share it.
#include "programmer/RunJudgement.h"

#include <QString>

namespace programmer {

// What is known about a failed run beyond its verdict.
struct HintFacts {
    RunVerdict verdict;
    bool timedOut = false;      // the programmer did not answer in time and was stopped
    bool noModuleData = false;  // a dump came, but without the module's values (all zeros)
    QString programmerPath;     // the executable that was run
    // How this program lets another programmer be chosen, to end a sentence ("set ... to its
    // path"); empty: by HALVORIX_PK2CMD alone.
    QString howToChoose;
};

// What to check; empty for a run that did not fail.
QString hintFor(const HintFacts &facts);

// The udev rule that gives the desktop user access to the programmer's USB device; the package
// installs it as packaging/70-halvorix-pickit2.rules.
inline constexpr char kUdevRule[] =
    "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"04d8\", ATTRS{idProduct}==\"0033\", TAG+=\"uaccess\"";

} // namespace programmer
