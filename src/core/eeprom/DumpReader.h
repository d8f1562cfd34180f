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

// What a read of the programmer's dump found.
struct DumpResult {
    enum class Status {
        Ok,              // every value read; at most 120 of the 128 are 0
        NoHeader,        // no "EEData Memory", or it starts at position 0 or at 1,000,000 or later
        Short,           // the text ends before the last line's values
        TooManyZeros,    // more than 120 of the 128 values are 0 (the values are in the image)
        UnreadableValue, // a value holds a character that is neither a hex digit nor white space
    };
    Status status = Status::NoHeader;
    int address = -1; // UnreadableValue: the EEPROM address (0x00-0x7F) of the first such value

    bool ok() const { return status == Status::Ok; }
    // The address as the programmer labels it: four upper-case hex digits ("0038").
    QString addressText() const;
};

// Reads cells 0x00-0x7F from the sixteen dump lines that follow the first "EEData Memory"
// header, each value at its fixed position: two characters, leading white space skipped, hex
// digits taken up to the first white space, so "7 " reads 7 and "  " reads 0.
// Nothing in the image changes unless every value is readable; a dump with too many zeros
// still leaves its values in the image. Cells from 0x80 on are never touched.
// trace, when set, receives the diagnostic messages of the read.
DumpResult readDumpChecked(QStringView text, EepromImage &image,
                           const std::function<void(const QString &)> &trace = {});

// readDumpChecked(...).ok(), for callers that need only the verdict.
bool readDump(QStringView text, EepromImage &image,
              const std::function<void(const QString &)> &trace = {});

} // namespace eeprom
