#include "eeprom/HexReader.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <vector>

namespace eeprom {

namespace {

// The PIC16F883's data EEPROM in a hex file: 256 cells, a word each, low byte first.
constexpr quint32 kEepromStart = 0x4200;
constexpr quint32 kEepromEnd = kEepromStart + 2 * 256;
constexpr unsigned kModuleCells = 0x80;
constexpr unsigned kErased = 0xFF;

enum RecordType : unsigned { Data = 0x00, EndOfFile = 0x01, SegmentBase = 0x02, LinearBase = 0x04 };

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

// "0x10-0x17, 0x40": the cells of a sorted list, as ranges.
QString cellRanges(const std::vector<unsigned> &cells)
{
    QStringList ranges;
    for (std::size_t i = 0; i < cells.size();) {
        std::size_t j = i;
        while (j + 1 < cells.size() && cells[j + 1] == cells[j] + 1)
            ++j;
        ranges.append(i == j ? hex(cells[i], 2) : hex(cells[i], 2) + u'-' + hex(cells[j], 2));
        i = j + 1;
    }
    return ranges.join(QStringLiteral(", "));
}

// Every byte the text gives, by address: the data EEPROM's in place, the rest by address.
class GivenBytes
{
public:
    // The reason the byte cannot be taken, or nothing.
    std::optional<QString> take(quint32 address, unsigned value)
    {
        if (address < kEepromStart || address >= kEepromEnd) {
            holdsOtherMemory = true;
            const auto it = other_.constFind(address);
            if (it == other_.cend())
                other_.insert(address, quint8(value));
            else if (*it != value)
                return twice(QStringLiteral("address %1").arg(hex(address, 4)), *it, value);
            return std::nullopt;
        }
        const quint32 offset = address - kEepromStart;
        const unsigned cell = offset / 2;
        if (offset % 2 == 1 && value != 0)
            return QStringLiteral("cell %1 has a high byte %2, not 00").arg(hex(cell, 2), hex(value, 2));
        int &given = eeprom_[offset];
        if (given >= 0 && unsigned(given) != value)
            return twice(QStringLiteral("cell %1 (address %2)").arg(hex(cell, 2), hex(address, 4)), unsigned(given), value);
        given = int(value);
        return std::nullopt;
    }
    // The value of a cell's low byte, or -1 when the text does not give it.
    int cell(unsigned e) const { return eeprom_[2 * e]; }

    bool holdsOtherMemory = false;

private:
    static QString twice(const QString &what, unsigned first, unsigned second)
    {
        return QStringLiteral("%1 is given twice, as %2 and as %3").arg(what, hex(first, 2), hex(second, 2));
    }
    std::array<int, kEepromEnd - kEepromStart> eeprom_ = [] {
        std::array<int, kEepromEnd - kEepromStart> none;
        none.fill(-1);
        return none;
    }();
    QHash<quint32, quint8> other_;
};

} // namespace

HexReadResult readHexText(QByteArrayView text)
{
    HexReadResult result;
    GivenBytes given;
    quint32 base = 0;
    bool ended = false;
    int lineNumber = 0;
    const auto refuse = [&](const QString &why) {
        result.fault = QStringLiteral("line %1: %2").arg(lineNumber).arg(why);
        return result;
    };
    if (text.trimmed().isEmpty()) {
        lineNumber = 1;
        return refuse(QStringLiteral("the file is empty"));
    }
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
        // Blank lines that end the text (an editor's) are no records; anything after them is.
        if (line.trimmed().isEmpty() && text.sliced(std::min(at, text.size())).trimmed().isEmpty()) {
            --lineNumber;
            break;
        }
        if (ended)
            return refuse(QStringLiteral("text after the end-of-file record"));
        QString fault;
        const auto bytes = recordBytes(line, &fault);
        if (!bytes)
            return refuse(fault);
        const unsigned count = (*bytes)[0];
        const quint32 offset = (*bytes)[1] * 256 + (*bytes)[2];
        const unsigned type = (*bytes)[3];
        switch (type) {
        case EndOfFile:
            if (count != 0 || offset != 0)
                return refuse(QStringLiteral("an end-of-file record with data or an address"));
            ended = true;
            break;
        case SegmentBase:
        case LinearBase: {
            if (count != 2)
                return refuse(QStringLiteral("a segment record (type %1) with %2 data bytes, not 2").arg(hex(type, 2)).arg(count));
            const quint32 value = (*bytes)[4] * 256 + (*bytes)[5];
            base = type == SegmentBase ? value << 4 : value << 16;
            break;
        }
        case Data:
            for (unsigned i = 0; i < count; ++i)
                if (const auto why = given.take(base + offset + i, (*bytes)[4 + i]))
                    return refuse(*why);
            break;
        default:
            return refuse(QStringLiteral("record type %1, not data (00), end of file (01) or a segment (02, 04)")
                              .arg(hex(type, 2)));
        }
    }
    std::vector<unsigned> missing;
    EepromImage image{};
    for (unsigned e = 0; e < kModuleCells; ++e) {
        if (given.cell(e) < 0)
            missing.push_back(e);
        else
            image[e] = unsigned(given.cell(e));
    }
    if (!missing.empty()) {
        // Found at the end: the end-of-file record (the last line), the line after the last when
        // the text ends with a line end, else the last line itself, where the text stops.
        if (!ended && text.endsWith('\n'))
            ++lineNumber;
        return refuse(QStringLiteral("the file does not give cells %1, and the module needs all of 0x00-0x7F")
                          .arg(cellRanges(missing)));
    }
    for (unsigned e = kModuleCells; e < 256; ++e)
        if (given.cell(e) >= 0 && unsigned(given.cell(e)) != kErased)
            result.holdsUpperCells = true;
    result.holdsOtherMemory = given.holdsOtherMemory;
    result.image = image;
    return result;
}

QStringList unwrittenContents(const HexReadResult &read)
{
    QStringList lines;
    if (read.holdsOtherMemory)
        lines.append(QStringLiteral("This file also holds program memory and configuration words; only the data EEPROM is written"));
    if (read.holdsUpperCells)
        lines.append(QStringLiteral("Cells 0x80-0xFF in this file are not the module's (it uses 0x00-0x7F); they are not written"));
    return lines;
}

} // namespace eeprom
