#pragma once
// Which programmer executable runs: HALVORIX_PK2CMD when it is set, else the one chosen in the
// window (Settings > Programmer..., kept in the program's settings file), else the installed one.
#include <QString>
#include <QStringList>

namespace programmer {

// The program's settings file, ~/.config/Halvorix/Halvorix.conf, shared by the window and the tool.
QString settingsFile();

// The programmer chosen in the settings file; empty when none is.
QString chosenProgrammer();
// Keeps the chosen programmer in the settings file (empty: none); false when it cannot be written.
bool storeChosenProgrammer(const QString &path);

enum class ProgrammerSource { Simulator, Environment, Setting, Installed };
struct ProgrammerChoice {
    QString path;
    ProgrammerSource source = ProgrammerSource::Installed;
};
// The programmer to run given the chosen one (empty: none chosen). A simulator the user started
// on in the window (empty: none) comes before all of them.
ProgrammerChoice programmerChoice(const QString &chosen, const QString &simulator = {});

// What a session picks its programmer from: the one chosen in the window or the settings file
// and the simulator the window was started on; choice() is the one each run starts.
struct ProgrammerPick {
    QString chosen;    // empty: none chosen
    QString simulator; // empty: not started on the simulator
    ProgrammerChoice choice() const { return programmerChoice(chosen, simulator); }
    QString path() const { return choice().path; }
};

// A write given less time than this is cut while a slow programmer still writes.
inline constexpr int kWriteLimitFloorMs = 20'000;

// How long a read and a write may run before they are stopped as not answering, from the
// settings file (programmer/readTimeLimitSeconds, programmer/writeTimeLimitSeconds); a value
// missing or out of range leaves the default, and a write limit below the floor is refused:
// refused then says why, in words, for each value not taken.
struct RunTimeLimits {
    int readMs = 0;
    int writeMs = 0;
    QStringList refused;
};
RunTimeLimits runTimeLimits(int defaultReadMs, int defaultWriteMs);

} // namespace programmer
