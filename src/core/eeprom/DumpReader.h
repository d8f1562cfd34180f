#pragma once
// Reads the EEPROM dump that the programmer prints into cells 0x00-0x7F of an image.
#include "eeprom/EepromImage.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>

namespace eeprom {

// The first two characters read as hexadecimal: leading white space skipped, digits taken up
// to the first non-digit, 0 when there is none. A shorter text reads what it has.
std::uint32_t toHex1(QStringView text);
// Characters 0-1 as the high byte and 2-3 as the low byte, each read like toHex1.
std::uint32_t toHex(QStringView text);

// Fills cells 0x00-0x7F from the sixteen dump lines that follow the first "EEData Memory"
// header, reading each value at its fixed position. Returns true when at most 120 of the
// 128 values are 0. Returns false without touching the image when the header is missing,
// starts at position 0 or at 1,000,000 or later, or the text ends before the last line.
// A rejected dump with too many zeros still leaves its values in the image.
// trace, when set, receives the diagnostic messages of the read.
bool readDump(QStringView text, EepromImage &image,
              const std::function<void(const QString &)> &trace = {});

} // namespace eeprom
