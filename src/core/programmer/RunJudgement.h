#pragma once
// What a finished programmer run did, judged from its command and its printed output alone.
// Pure: no process, no window.
#include "programmer/ProgrammerCommands.h"

#include <QString>

namespace programmer {

struct FinishedRun {
    Command command = Command::ReadAll;
    QString output;          // everything the run printed, standard output and error merged
    bool failedToStart = false;
    bool outputOverflowed = false; // the run printed more than is ever kept, and was stopped
};

struct RunVerdict {
    enum Kind {
        CouldNotStart,     // the programmer could not be started (message in the output)
        Programmed,        // a programming run that reported success
        ProgrammingFailed, // a programming run that did not; programmerLine says why
        NoDump,            // no dump header where a dump can start; programmerLine says why
        Short,             // a header, but too little output for a whole dump
        Unreadable,        // output that cannot be a dump (too much of it)
        Dump,              // a dump whose header starts at headerAt, for the dump reader
    };
    Kind kind = NoDump;
    qsizetype headerAt = -1;
    QString programmerLine; // the programmer's own words, or a plain description when unreadable
};

RunVerdict judgeRun(const FinishedRun &run);

// The first complete line of the output that says something: the programmer's report title,
// date and device lines are passed over, and a line that is not printable text is described
// rather than quoted.
QString programmerSays(const QString &output);

inline constexpr qsizetype kLastHeaderPosition = 999'999;
inline constexpr qsizetype kShortestDump = 631;

} // namespace programmer
