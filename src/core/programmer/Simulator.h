#pragma once
// The simulated module for --simulate: the simulator installed beside a program, or the build
// tree's, run in place of the programmer unless HALVORIX_PK2CMD already names one.
#include <QString>
#include <optional>

namespace programmer {

// halvorix-pk2cmd-sim beside the program (installed), else the build tree's
// tools/pk2cmd-sim/pk2cmd-sim; empty when neither is there.
QString simulatorBeside(const QString &programDir);

// Points HALVORIX_PK2CMD at the simulator beside the program, unless it names a programmer
// already. When there is no simulator: what to say, for the program to prefix with its name.
std::optional<QString> useSimulatorBeside(const QString &programDir);

// Whether the path is one of the simulator's names, for a title or a notice.
bool isSimulator(const QString &path);

// --image: a module image runs only on the simulator. What to say when the programmer to run is
// another (HALVORIX_PK2CMD names one).
std::optional<QString> imageNeedsSimulator(const QString &programmer);

} // namespace programmer
