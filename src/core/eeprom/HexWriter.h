#pragma once
// Writes cells 0x00-0x7F of an image as the Intel HEX text the programmer loads.
#include "eeprom/EepromImage.h"

#include <QString>

namespace eeprom {

// Sixteen data records of eight cells each, EEPROM address e at byte address 0x4200 + 2e as
// a little-endian word (cell value, then 0x00). Records are separated by "\r\n", with none
// after the last and no end-of-file record: always 718 characters, upper-case digits.
QString hexText(const EepromImage &image);

} // namespace eeprom
