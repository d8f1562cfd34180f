#pragma once
// Which programmer the tool runs: --simulate, HALVORIX_PK2CMD, the window's chosen programmer
// or the installed one; and what the tool says when it cannot start it.
#include "ModuleRun.h"

#include <optional>

// How the tool lets another programmer be chosen, to end a hint's sentence.
QString toolHowToChoose();

// Points the session at the programmer to run; with simulate, at the simulator beside the tool
// unless HALVORIX_PK2CMD names one, started from the image file when one is given. A failure
// when --simulate finds no simulator, or the image cannot be used.
std::optional<Failure> chooseProgrammer(ModuleSession &session, bool simulate, const QString &image = {});
