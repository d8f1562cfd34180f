#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "module_state.h"

namespace sim {

// Value of one hex digit (either case), or -1.
int hexDigit(char c);

// Reads an Intel HEX file the way the programmer loads it for "-ME" (data EEPROM only): data
// (00), end-of-file (01) and segment (02, 04) records; lines that are not records (not starting
// with ":") are skipped. EEPROM cell e is the word at byte address 0x4200 + 2e with high byte
// 0x00; data elsewhere (program memory, configuration words, user IDs) is not for the EEPROM.
// The end-of-file record is optional; lines end with "\n" or "\r\n", the last one possibly with
// neither. Cells the file does not give are erased (0xFF). A record that is damaged, of another
// type or after the end-of-file record, a high byte that is not 00 in the EEPROM, or a file
// without a data record makes it unloadable: std::nullopt.
std::optional<Eeprom> parseEepromHex(std::string_view text);

// The whole device as "-GF" writes it: a segment record, the program memory, the data EEPROM
// (all 256 cells; the module's 0x00-0x7F, the rest erased), the configuration words, the user
// IDs and the end-of-file record, lines ending in "\n".
std::string deviceToHex(const Eeprom &cells);

} // namespace sim
