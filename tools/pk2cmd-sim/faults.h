#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "module_state.h"

namespace sim {

// Faults that PK2CMD_SIM_FAULT can select, for tests and demonstrations.
enum class Fault {
    None,
    NoProgrammer,  // no programmer on USB, whatever the command
    Unplugged,     // module not powered: reads give zeros, writes go nowhere
    VddError,      // target supply fault
    ReadError,     // the read fails
    VerifyFailure, // programming's read-back differs; the module keeps its data
    Short,         // a read stops after the first half of its rows
    Garbage,       // noise instead of the programmer's text
    Chunked,       // normal output, in small delayed pieces
    Hang,          // first part of the output, then waits until terminated
    IgnoreTerm,    // like Hang, but ignores SIGTERM
    Endless,       // a dump whose rows never end, flushed as it goes
    Noisy,         // a read with one character of line noise in the first service-hours value
    Miswrite,      // programming stores one cell differently from the file and reports success
    MiswriteCopy,  // the same for a cell of the bias copies (0x48)
    SlowWrite,     // programming in two parts a while apart: cut in between, the module is half written
    CounterAdvance, // a service hour passes right after programming: the total hours count on by 1
    ChattyWrite,   // programming prints 2 MB of progress lines before its normal output
};

// nullopt for a name that is not in the table; "" and unset mean Fault::None.
std::optional<Fault> faultFromName(std::string_view name);

// Every fault's name, in the table's order, one to a line: the list the documents must agree with.
std::string faultNameList();

// A few hundred bytes of noise: invalid UTF-8 included, no dump header.
std::string garbageText();

// Writes text to stdout as the fault dictates, flushing as it goes. For Hang and
// IgnoreTerm this does not return.
void emit(const std::string &text, Fault fault);
// "Read successfully.", the dump header, then the sixteen rows of the cells over and over,
// until the reader goes away or the run is ended.
[[noreturn]] void emitEndless(const Eeprom &cells);

} // namespace sim
