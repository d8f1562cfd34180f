#pragma once
// The programmer's command lines: one table, one device word. Every run is the programmer's
// path followed by these argument words, each passed as one argument, without a shell.
#include <QString>
#include <QStringList>

namespace programmer {

enum class Command {
    ReadAll,         // print EEPROM cells 0x00-0x7F: the dump a read is judged by
    ReadCounters,    // print cells 0x67-0x7F
    ReadToHexFile,   // read the device's data into the hex file
    ProgramHexFile,  // program the EEPROM from the hex file
};

// Whether a command writes the module.
bool writesModule(Command command);

// The argument words after the programmer's path; the hex file's path is joined to its flag
// ("-F" or "-GF") so that it stays one word whatever it contains.
QStringList argumentsFor(Command command, const QString &hexFile = {});

// The programmer installed with its package; programmer/ProgrammerSetting.h says which one runs.
inline constexpr char kInstalledProgrammer[] = "/usr/bin/pk2cmd";

} // namespace programmer
