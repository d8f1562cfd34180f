#pragma once
// Reads an Intel HEX text of the module's PIC16F883 for its data EEPROM: the 16 records hexText
// writes, an EEPROM image from the PIC assembler, or the programmer's read-out of the whole device.
#include "eeprom/EepromImage.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace eeprom {

struct HexReadResult {
    std::optional<EepromImage> image; // cells 0x00-0x7F from the text, the rest 0
    QString fault;                    // when there is no image: the first fault, naming its line
    bool holdsOtherMemory = false;    // data outside the data EEPROM: program memory, configuration words, user IDs
    bool holdsUpperCells = false;     // cells 0x80-0xFF given, not all 0xFF
    bool ok() const { return image.has_value(); }
};

// Data (00), end-of-file (01) and segment records (02, 04: the address is the segment's base
// plus the record's offset), in any order; upper-case or lower-case digits; lines end with "\n"
// or "\r\n" (the last may have none); the end-of-file record is optional. EEPROM cell e is the
// word at byte address 0x4200 + 2e, low byte first, its high byte 00. Data elsewhere (program
// memory, configuration words, user IDs) and cells 0x80-0xFF are taken note of and left out of
// the image. Refused with the first fault and its line: a line that is not a record, a wrong
// byte count or checksum, a character that is not hex, another record type, a record after the
// end-of-file record, a high byte that is not 00 in the data EEPROM, an address given twice with
// different values, any of cells 0x00-0x7F missing.
HexReadResult readHexText(QByteArrayView text);

// What in a file that was read is not written to the module, one line each, for the question
// before it is written; none for a file of the module's cells alone.
QStringList unwrittenContents(const HexReadResult &read);

} // namespace eeprom
