#include "hex_file.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace sim {

namespace {

// Byte addresses in the hex file (a word is two bytes, low byte first).
constexpr std::uint32_t eepromBase = 0x4200;
constexpr std::uint32_t eepromEnd = eepromBase + 2 * 256; // one past the data EEPROM's last byte
constexpr std::uint32_t userIdBase = 0x4000;
constexpr std::uint32_t configBase = 0x400E;
constexpr unsigned programWords = 4096;
constexpr unsigned bytesPerRecord = 16;

// What the module holds besides its EEPROM, the same on every simulated module: a stand-in
// for the firmware in the first 1024 words (the rest erased), its configuration words and
// user IDs.
unsigned programWord(unsigned address)
{
    return address < 0x400 ? (0x2805 + 0x1F3 * address) & 0x3FFF : 0x3FFF;
}
constexpr std::array<unsigned, 2> configWords{0x2CE4, 0x3FFF};
constexpr std::array<unsigned, 4> userIds{0x0000, 0x0000, 0x0000, 0x0003};

enum RecordType : unsigned { Data = 0x00, EndOfFile = 0x01, SegmentBase = 0x02, LinearBase = 0x04 };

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

// One record line, upper-case digits, ending in "\n".
std::string record(std::uint32_t address, unsigned type, const std::vector<std::uint8_t> &data)
{
    char buf[16];
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8 & 0xFF) + (address & 0xFF) + type;
    std::snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address & 0xFFFF, type);
    std::string line = buf;
    for (std::uint8_t byte : data) {
        std::snprintf(buf, sizeof buf, "%02X", byte);
        line += buf;
        sum += byte;
    }
    std::snprintf(buf, sizeof buf, "%02X\n", (256 - sum % 256) % 256);
    return line + buf;
}

// Words as data records of sixteen bytes from address on, low byte first.
std::string wordRecords(std::uint32_t address, const std::vector<unsigned> &words)
{
    std::string text;
    std::vector<std::uint8_t> data;
    for (std::size_t i = 0; i < words.size(); ++i) {
        data.push_back(static_cast<std::uint8_t>(words[i]));
        data.push_back(static_cast<std::uint8_t>(words[i] >> 8));
        if (data.size() == bytesPerRecord || i + 1 == words.size()) {
            text += record(address, Data, data);
            address += static_cast<std::uint32_t>(data.size());
            data.clear();
        }
    }
    return text;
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
    std::uint32_t base = 0;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() != ':')
            continue; // not a record
        if (ended)
            return std::nullopt; // no record may follow the end-of-file record
        const auto bytes = recordBytes(line);
        if (!bytes)
            return std::nullopt;
        const unsigned count = (*bytes)[0];
        const std::uint32_t offset = (*bytes)[1] * 256u + (*bytes)[2];
        switch ((*bytes)[3]) {
        case EndOfFile:
            if (count != 0)
                return std::nullopt;
            ended = true;
            break;
        case SegmentBase:
        case LinearBase:
            if (count != 2)
                return std::nullopt;
            base = ((*bytes)[4] * 256u + (*bytes)[5]) << ((*bytes)[3] == SegmentBase ? 4 : 16);
            break;
        case Data:
            for (unsigned i = 0; i < count; ++i) {
                const std::uint32_t address = base + offset + i;
                if (address < eepromBase || address >= eepromEnd)
                    continue; // program memory, configuration words, user IDs
                const std::uint32_t cell = (address - eepromBase) / 2;
                if ((address - eepromBase) % 2 == 1) {
                    if ((*bytes)[4 + i] != 0x00)
                        return std::nullopt; // EEPROM words are one byte wide
                } else if (cell < cells.size()) {
                    cells[cell] = (*bytes)[4 + i];
                }
            }
            anyData = true;
            break;
        default:
            return std::nullopt;
        }
    }
    if (!anyData)
        return std::nullopt;
    return cells;
}

std::string deviceToHex(const Eeprom &cells)
{
    std::vector<unsigned> program(programWords), eeprom(256, 0xFF);
    for (unsigned w = 0; w < programWords; ++w)
        program[w] = programWord(w);
    for (std::size_t e = 0; e < cells.size(); ++e)
        eeprom[e] = cells[e];
    return record(0, LinearBase, {0x00, 0x00}) + wordRecords(0, program) + wordRecords(eepromBase, eeprom)
           + wordRecords(configBase, {configWords.begin(), configWords.end()})
           + wordRecords(userIdBase, {userIds.begin(), userIds.end()}) + record(0, EndOfFile, {});
}

} // namespace sim
