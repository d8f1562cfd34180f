#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sim {

// The module's data EEPROM, cells 0x00-0x7F.
using Eeprom = std::array<std::uint8_t, 128>;

// The values a new module leaves the workshop with.
Eeprom factoryEeprom();

// PK2CMD_SIM_STATE, or ~/.local/state/halvorix-sim/module.hex.
std::string statePath();

// State file text: 16 lines of 8 two-digit hex bytes.
std::string formatState(const Eeprom &cells);
std::optional<Eeprom> parseState(const std::string &text);

// Reads the state file, creating it with factory values when it does not exist.
// Throws std::runtime_error when the file exists but cannot be read or parsed.
Eeprom loadOrCreateState(const std::string &path);

// Replaces the state file atomically (temporary file, then rename). Throws on failure.
void saveState(const std::string &path, const Eeprom &cells);

} // namespace sim
