/*
 * Formats the cells into a fixed character buffer through one moving pointer, adding up each
 * record's checksum as its bytes are written. Nothing checks the pointer against the buffer's end,
 * so the length constants must match exactly what the loop in hexText emits.
 */
#include "eeprom/HexWriter.h"

#include <array>

namespace eeprom {

namespace {

constexpr int recordCount = 16;
constexpr int cellsPerRecord = 8;
// The colon and 21 bytes of two digits each: count, two address bytes, type, 16 data bytes,
// checksum.
constexpr int recordLength = 43;
constexpr int textLength = recordCount * recordLength + (recordCount - 1) * 2;
static_assert(textLength == 718);

constexpr char hexDigits[] = "0123456789ABCDEF";

char *putByte(char *out, unsigned byte)
{
    *out++ = hexDigits[(byte >> 4) & 0xF];
    *out++ = hexDigits[byte & 0xF];
    return out;
}

} // namespace

QString hexText(const EepromImage &image)
{
    std::array<char, textLength> text;
    char *out = text.data();
    for (int i = 0; i < recordCount; ++i) {
        // Byte count 0x10, address 0x42i0, record type 00.
        for (char c : {':', '1', '0', '4', '2', hexDigits[i], '0', '0', '0'})
            *out++ = c;
        // Sum of the byte count and the address bytes, less the 1 that 255 - x adds back.
        unsigned sum = 0x10 + 0x42 - 1 + 0x10 * static_cast<unsigned>(i);
        for (int k = 0; k < cellsPerRecord; ++k) {
            const unsigned value = image[static_cast<std::size_t>(cellsPerRecord * i + k)] & 0xFFu;
            sum += value;
            out = putByte(out, value);
            *out++ = '0';
            *out++ = '0';
        }
        // For record 0 with all cells zero the sum is 0x51, which gives 0xAE. The result stays
        // within 0 to 255, so no second modulo is needed.
        out = putByte(out, 255 - (sum % 256));
        if (i + 1 < recordCount) {
            *out++ = '\r';
            *out++ = '\n';
        }
    }
    return QString::fromLatin1(text.data(), textLength);
}

} // namespace eeprom
