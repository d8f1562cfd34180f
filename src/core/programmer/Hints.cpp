/*
 * Turns the outcome of a programmer run into one line of advice. A timeout is answered first, then
 * the verdicts that name their own cause. NoDump and ProgrammingFailed are settled by how
 * programmerLine begins, looked up in a small table, with a general line when nothing matches. An
 * empty string means there is nothing to advise.
 */
#include "programmer/Hints.h"

#include <array>

namespace programmer {

namespace {

// The programmer's own line, matched by its start, and what to check when it says so.
struct LineHint {
    const char *says;
    const char *hint;
};

// No entry is a prefix of another, so their order does not matter. The match is case-sensitive.
const std::array<LineHint, 4> kLineHints{{
    {"No PICkit 2 found",
     "Check the programmer's USB cable and that it is a PICkit 2; if it is plugged in, this user may lack "
     "permission on its USB device. The package's udev rule (/usr/lib/udev/rules.d/70-halvorix-pickit2.rules) "
     "gives it to the user at the desktop; without the package, add the udev rule %1 to /etc/udev/rules.d/. "
     "Then plug it in again."},
    {"VDD Error",
     "Check that the amplifier is switched on and the programmer's cable is seated on the module."},
    {"Read Error",
     "The module did not answer the read: check that the cable is seated on the module, then try again."},
    {"EEData Memory Errors",
     "The module did not keep what was written: check the amplifier's power and the cable on the module, then save again."},
}};

QString couldNotStart(const HintFacts &facts)
{
    const QString how = facts.howToChoose.isEmpty() ? QStringLiteral("set HALVORIX_PK2CMD to its path") : facts.howToChoose;
    // Both values go into one arg() call, so a path that happens to contain "%2" is not itself
    // filled in.
    return QStringLiteral("Install the programmer (pk2cmd) at %1, or %2.").arg(facts.programmerPath, how);
}

} // namespace

QString hintFor(const HintFacts &facts)
{
    const RunVerdict &verdict = facts.verdict;
    // Comes before the verdict, because a run stopped half-way still gets one, such as Short,
    // whose advice would miss the cause.
    if (facts.timedOut)
        return QStringLiteral("The programmer did not answer in time and was stopped: unplug it from USB and plug it "
                              "in again, check its cable on the module, then try again.");
    switch (verdict.kind) {
    case RunVerdict::Programmed:
        return {};
    case RunVerdict::Dump:
        if (!facts.noModuleData)
            return {};
        return QStringLiteral("The programmer answered but the module gave no data: check that the cable is on "
                              "the module and the amplifier is switched on.");
    case RunVerdict::CouldNotStart:
        return couldNotStart(facts);
    case RunVerdict::Short:
        return QStringLiteral("The programmer's output stopped short: check the USB cable and the cable on the "
                              "module, then read again.");
    case RunVerdict::Unreadable:
        return QStringLiteral("The programmer's output could not be read: unplug the programmer from USB, plug it "
                              "in again, then read again.");
    case RunVerdict::NoDump:
    case RunVerdict::ProgrammingFailed:
        break;
    }
    for (const LineHint &line : kLineHints) {
        if (verdict.programmerLine.startsWith(QLatin1String(line.says)))
            return QString::fromUtf8(line.hint).replace(QStringLiteral("%1"), QLatin1String(kUdevRule));
    }
    // programmerSays gives this phrase under NoDump or ProgrammingFailed. Asking again as
    // Unreadable returns from the switch, so the call nests one level deep.
    if (verdict.programmerLine.startsWith(QLatin1String("the programmer printed something unreadable")))
        return hintFor({RunVerdict{RunVerdict::Unreadable, -1, {}}, false, false, facts.programmerPath, facts.howToChoose});
    return QStringLiteral("Check the programmer's USB cable and its cable on the module, then try again.");
}

} // namespace programmer
