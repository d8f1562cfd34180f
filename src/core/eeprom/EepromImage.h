#pragma once
// The in-memory copy of the module's data EEPROM: 256 cells, one byte value each;
// only cells 0x00-0x7F are ever read from or written to the module.
#include <array>
#include <cstdint>

using EepromImage = std::array<std::uint32_t, 256>;

