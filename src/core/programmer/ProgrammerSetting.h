#pragma once
// Which programmer executable runs: HALVORIX_PK2CMD when it is set, else the one chosen in the
// window (Settings > Programmer..., kept in the program's settings file), else the installed one.
#include <QString>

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

} // namespace programmer
