/*
 * Parses the text in one pass over its lines and stops at the first fault. recordBytes checks a
 * line as a record on its own (start mark, digits, byte count, checksum); readHexText then checks
 * it against its place in the sequence and copies its cells. The image is filled in a local and
 * reaches the result only after all sixteen records are in, so a refusal never carries a partly
 * filled image.
 */
#include "eeprom/HexReader.h"

#include <vector>

namespace eeprom {

namespace {

constexpr unsigned kEepromBase = 0x4200;
constexpr int kRecords = 16;
constexpr int kCellsPerRecord = 8;
constexpr int kCells = kRecords * kCellsPerRecord;

// Gives -1 for anything but a hexadecimal digit, which recordBytes must test before it joins two
// digits into a byte.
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

QString hex(unsigned value, int digits)
{
    return QStringLiteral("0x") + QString::number(value, 16).rightJustified(digits, u'0').toUpper();
}

// The bytes after ":" of one record line, or the reason they are not a record.
std::optional<std::vector<unsigned>> recordBytes(QByteArrayView line, QString *fault)
{
    if (line.isEmpty() || line.front() != ':') {
        *fault = QStringLiteral("not an Intel HEX record (it does not start with \":\")");
        return std::nullopt;
    }
    // The shortest record is the colon and five bytes: count, two address bytes, type and
    // checksum. Whole bytes after the colon make the length odd, so the loop below can read line[i
    // + 1] without passing the end.
    if (line.size() < 11 || line.size() % 2 == 0) {
        *fault = QStringLiteral("a record of %1 characters, too short or not whole bytes").arg(line.size());
        return std::nullopt;
    }
    std::vector<unsigned> bytes;
    unsigned sum = 0;
    for (qsizetype i = 1; i < line.size(); i += 2) {
        const int hi = hexDigit(line[i]), lo = hexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) {
            *fault = QStringLiteral("character %1 is not a hexadecimal digit").arg(hi < 0 ? i + 1 : i + 2);
            return std::nullopt;
        }
        bytes.push_back(unsigned(hi * 16 + lo));
        sum += bytes.back();
    }
    // The count covers the data bytes only: a count of 0x10 needs 21 bytes in all. readHexText
    // indexes the data by position and relies on this.
    if (bytes.size() != 5u + bytes[0]) {
        *fault = QStringLiteral("the byte count says %1 data bytes, the record holds %2")
                     .arg(bytes[0]).arg(qsizetype(bytes.size()) - 5);
        return std::nullopt;
    }
    if (sum % 256 != 0) {
        // Without the last byte the sum is what the checksum covers: for 0x152 the expected value
        // is 256 - 0x52 = 0xAE. The outer modulo turns 256 into 0 when that sum is a multiple of
        // 256.
        const unsigned expected = (256 - (sum - bytes.back()) % 256) % 256;
        *fault = QStringLiteral("checksum error (%1, should be %2)").arg(hex(bytes.back(), 2), hex(expected, 2));
        return std::nullopt;
    }
    return bytes;
}

} // namespace

HexReadResult readHexText(QByteArrayView text)
{
    HexReadResult result;
    EepromImage image{};
    int records = 0;
    bool ended = false;
    int lineNumber = 0;
    const auto refuse = [&](const QString &why) {
        result.fault = QStringLiteral("line %1: %2").arg(lineNumber).arg(why);
        return result;
    };
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype eol = text.indexOf('\n', at);
        if (eol < 0)
            eol = text.size();
        QByteArrayView line = text.sliced(at, eol - at);
        at = eol + 1;
        ++lineNumber;
        if (line.endsWith('\r'))
            line.chop(1);
        // Tested before parsing, so even a blank line after the end record is refused; one closing
        // line break starts no new line.
        if (ended)
            return refuse(QStringLiteral("text after the end-of-file record"));
        QString fault;
        const auto bytes = recordBytes(line, &fault);
        if (!bytes)
            return refuse(fault);
        const unsigned count = (*bytes)[0];
        const unsigned address = (*bytes)[1] * 256 + (*bytes)[2];
        const unsigned type = (*bytes)[3];
        if (type == 0x01) {
            if (count != 0 || address != 0)
                return refuse(QStringLiteral("an end-of-file record with data or an address"));
            ended = true;
            continue;
        }
        if (type != 0x00)
            return refuse(QStringLiteral("record type %1, not data (00)").arg(hex(type, 2)));
        if (records == kRecords)
            return refuse(QStringLiteral("more than %1 data records").arg(kRecords));
        // Record 3 must start at 0x4230 and fills cells 0x18 to 0x1F. Demanding the exact address
        // rules out gaps, repeats and reordering.
        const unsigned expected = kEepromBase + 16u * unsigned(records);
        if (address < kEepromBase || address >= kEepromBase + 2u * kCells)
            return refuse(QStringLiteral("address %1 is not in this module's EEPROM (0x4200-0x42FF)").arg(hex(address, 4)));
        if (address != expected)
            return refuse(QStringLiteral("address %1 where %2 was expected").arg(hex(address, 4), hex(expected, 4)));
        if (count != 2 * kCellsPerRecord)
            return refuse(QStringLiteral("%1 data bytes where 16 were expected").arg(count));
        for (int k = 0; k < kCellsPerRecord; ++k) {
            const unsigned cell = (address - kEepromBase) / 2 + unsigned(k);
            if ((*bytes)[4 + 2 * k + 1] != 0)
                return refuse(QStringLiteral("cell %1 has a high byte %2, not 00")
                                  .arg(hex(cell, 2), hex((*bytes)[4 + 2 * k + 1], 2)));
            image[cell] = (*bytes)[4 + 2 * k];
        }
        ++records;
    }
    // Also reached when the end-of-file record came early. The fault names the line after the last
    // one read.
    if (records < kRecords) {
        ++lineNumber;
        if (records == 0 && text.isEmpty())
            return refuse(QStringLiteral("the file is empty"));
        return refuse(QStringLiteral("the text ends after %1 of 16 data records (cells %2-0x7F missing)")
                          .arg(records)
                          .arg(hex(unsigned(records * kCellsPerRecord), 2)));
    }
    result.image = image;
    return result;
}

} // namespace eeprom
