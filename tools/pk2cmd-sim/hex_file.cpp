/*
 * Converts between the 128 EEPROM cells and Intel HEX text. On reading, recordBytes checks a
 * line's form, length and checksum, then parseEepromHex checks type and address before it stores
 * cells. eepromToHex writes records that this parser accepts, so cells survive a round trip
 * unchanged.
 */
#include "hex_file.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace sim {

namespace {

constexpr unsigned eepromBase = 0x4200;
constexpr unsigned eepromEnd = eepromBase + 2 * 128; // one past the last byte address

// The bytes of one record line after ":", or nullopt when it is not whole hex pairs
// of the length its byte count states, or its checksum is wrong.
std::optional<std::vector<std::uint8_t>> recordBytes(std::string_view line)
{
    // The shortest record is the colon and five bytes: count, two of address, type and checksum. A
    // whole record therefore has an odd length, and bytes[0] exists below.
    if (line.size() < 11 || line.front() != ':' || line.size() % 2 == 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    unsigned sum = 0;
    for (std::size_t i = 1; i < line.size(); i += 2) {
        const int hi = hexDigit(line[i]), lo = hexDigit(line[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        sum += bytes.back();
    }
    // The checksum byte is part of the sum, so a good record totals a multiple of 256: for
    // ":00000001FF", 0x01 + 0xFF = 0x100.
    if (bytes.size() != 5u + bytes[0] || sum % 256 != 0)
        return std::nullopt;
    return bytes;
}

} // namespace

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<Eeprom> parseEepromHex(std::string_view text)
{
    Eeprom cells;
    cells.fill(0xFF);
    bool anyData = false;
    bool ended = false;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // Without a final newline the rest becomes empty and the loop ends. A blank line still
        // reaches the checks and makes the file unloadable.
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (ended)
            return std::nullopt; // nothing may follow the end-of-file record
        const auto bytes = recordBytes(line);
        if (!bytes)
            return std::nullopt;
        const unsigned count = (*bytes)[0];
        const unsigned address = (*bytes)[1] * 256u + (*bytes)[2];
        const unsigned type = (*bytes)[3];
        if (type == 0x01) {
            if (count != 0)
                return std::nullopt;
            ended = true;
            continue;
        }
        // The range check keeps the cell index below 128: 16 bytes at 0x42F0 end exactly at
        // eepromEnd and pass, while the same count at 0x42F2 does not.
        if (type != 0x00 || count == 0 || count % 2 != 0 || address % 2 != 0
            || address < eepromBase || address + count > eepromEnd)
            return std::nullopt;
        for (unsigned i = 0; i < count; i += 2) {
            if ((*bytes)[4 + i + 1] != 0x00)
                return std::nullopt; // EEPROM words are one byte wide
            // Two bytes make one cell, so address 0x4202 with i = 2 gives cell 2. If records
            // overlap, the later one wins.
            cells[(address + i - eepromBase) / 2] = (*bytes)[4 + i];
        }
        anyData = true;
    }
    // A file with nothing but an end-of-file record counts as unloadable, not as an erased image.
    if (!anyData)
        return std::nullopt;
    return cells;
}

std::string eepromToHex(const Eeprom &cells)
{
    std::string text;
    char buf[8];
    for (unsigned record = 0; record < 16; ++record) {
        const unsigned address = eepromBase + 16 * record;
        // The type byte and the high bytes of the words are zero, so they can be left out of the
        // sum.
        unsigned sum = 0x10 + (address >> 8) + (address & 0xFF);
        std::snprintf(buf, sizeof buf, ":10%04X", address);
        text += buf;
        text += "00";
        for (unsigned e = 8 * record; e < 8 * record + 8; ++e) {
            std::snprintf(buf, sizeof buf, "%02X00", cells[e]);
            text += buf;
            sum += cells[e];
        }
        // The outer modulo turns 256 into 0 when the sum is already a multiple of 256; otherwise
        // three digits would be printed.
        std::snprintf(buf, sizeof buf, "%02X\r\n", (256 - sum % 256) % 256);
        text += buf;
    }
    text += ":00000001FF\r\n";
    return text;
}

} // namespace sim
