#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "module_state.h"

namespace sim {

// Value of one hex digit (either case), or -1.
int hexDigit(char c);

// Reads an Intel HEX file the way the programmer loads EEPROM data: only data (00) and
// end-of-file (01) records, EEPROM cell e as the word at byte address 0x4200 + 2e with
// high byte 0x00. The end-of-file record is optional; lines end with "\n" or "\r\n", the
// last one possibly with neither. Cells the file does not mention stay erased (0xFF).
// Any fault in the file makes it unloadable: std::nullopt.
std::optional<Eeprom> parseEepromHex(std::string_view text);

// The EEPROM as Intel HEX: 16 data records of eight cells, then an end-of-file record.
std::string eepromToHex(const Eeprom &cells);

} // namespace sim
