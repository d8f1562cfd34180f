#pragma once
// Reads an Intel HEX text in the layout hexText writes: the module's 128 cells and nothing else.
#include "eeprom/EepromImage.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace eeprom {

struct HexReadResult {
    std::optional<EepromImage> image; // cells 0x00-0x7F from the text, the rest 0
    QString fault;                    // when there is no image: the first fault, naming its line
    bool ok() const { return image.has_value(); }
};

// Sixteen data records (type 00) of sixteen bytes, record i at byte address 0x4200 + 16i, so
// EEPROM cell e is at 0x4200 + 2e with its high byte 00; upper-case or lower-case digits; lines
// end with "\r\n" or "\n" (the last may have none); one end-of-file record may close the text.
// Anything else (another address, another record type, a wrong byte count or checksum, a
// missing record, text after the end) is refused with the first fault found.
HexReadResult readHexText(QByteArrayView text);

} // namespace eeprom
