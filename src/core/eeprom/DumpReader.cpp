/*
 * Finds the header in the programmer's output and picks each value by its fixed distance from it,
 * not by splitting the text into words. Position and length are checked first, then the values are
 * decoded into a local array, which reaches the image only when the last one has been read. The
 * count of zeros is judged after that copy and affects the status alone.
 */
#include "eeprom/DumpReader.h"

#include <algorithm>
#include <array>

namespace eeprom {

namespace {

constexpr QStringView header = u"EEData Memory";
constexpr qsizetype maxHeaderPosition = 999'999;
constexpr int lineCount = 16;
constexpr int valuesPerLine = 8;
// One line is a five-character label, eight values four characters apart and a line end: 5 + 32 +
// 1 = 38. The distances below count from the start of the header, not from the start of a line.
constexpr qsizetype lineStride = 38;
constexpr qsizetype labelOffset = 14;
constexpr qsizetype labelLength = 5;
constexpr qsizetype dataOffset = 19;
constexpr qsizetype dataLength = 33;
constexpr qsizetype valueStride = 4;
// Characters from the header to the end of the last data text.
constexpr qsizetype dumpExtent = dataOffset + lineStride * (lineCount - 1) + dataLength;
static_assert(dumpExtent == 622);
constexpr int maxZeros = 120;

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::uint32_t toHex1(QStringView text)
{
    // Two blanks or an empty text leave the value at 0; "1F" gives 1 * 16 + 15 = 31, and "7 "
    // stops at the space with 7.
    const QStringView digits = text.first(std::min<qsizetype>(text.size(), 2));
    qsizetype i = 0;
    while (i < digits.size() && digits[i].isSpace())
        ++i;
    std::uint32_t value = 0;
    for (; i < digits.size(); ++i) {
        const int d = hexDigit(digits[i]);
        if (d < 0)
            break;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

std::uint32_t toHex(QStringView text)
{
    // The guard is needed because sliced(2) requires at least two characters. "1234" gives 18 *
    // 256 + 52 = 4660.
    const QStringView low = text.size() > 2 ? text.sliced(2) : QStringView();
    return toHex1(text) * 256 + toHex1(low);
}

QString DumpResult::addressText() const
{
    return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

DumpResult readDumpChecked(QStringView text, EepromImage &image,
                           const std::function<void(const QString &)> &trace)
{
    using Status = DumpResult::Status;
    if (trace)
        trace(QStringLiteral("Read(int): Loading to array\n"));

    const qsizetype p = text.indexOf(header);
    // indexOf returns -1 when the header is absent, so this one test covers both a missing header
    // and one at position 0.
    if (p <= 0 || p > maxHeaderPosition)
        return {Status::NoHeader};
    // Every slice below relies on this length: the last value of a line starts at 28 and ends
    // within the 33 characters taken.
    if (text.size() < p + dumpExtent)
        return {Status::Short};

    // Decoded aside first, so a dump refused part-way leaves the image as it was.
    std::array<std::uint32_t, lineCount * valuesPerLine> cells{};
    int zeros = 0;
    for (int j = 0; j < lineCount; ++j) {
        const qsizetype lineStart = p + lineStride * j;
        const QStringView data = text.mid(lineStart + dataOffset, dataLength);
        if (trace) {
            trace(data.toString() + u'\n');
            trace(text.mid(lineStart + labelOffset, labelLength).toString() + u'\n');
        }
        for (int k = 0; k < valuesPerLine; ++k) {
            const int address = valuesPerLine * j + k;
            const QStringView digits = data.sliced(valueStride * k, 2);
            // Noise in a value would otherwise read as a smaller number and be written back.
            for (const QChar c : digits) {
                if (hexDigit(c) < 0 && !c.isSpace()) {
                    const DumpResult refused{Status::UnreadableValue, address};
                    if (trace)
                        trace(QStringLiteral("unreadable value at %1\n").arg(refused.addressText()));
                    return refused;
                }
            }
            const std::uint32_t value = toHex1(digits);
            cells[static_cast<std::size_t>(address)] = value;
            if (value == 0)
                ++zeros;
            if (trace)
                trace(QStringLiteral("val=%1\n").arg(value));
        }
    }
    if (trace)
        trace(QStringLiteral("zeros=%1\n").arg(zeros));
    // Fills the first 128 cells only. With 120 zeros the result is Ok, with 121 it is
    // TooManyZeros, the image being updated in both cases.
    std::copy(cells.begin(), cells.end(), image.begin());
    return {zeros <= maxZeros ? Status::Ok : Status::TooManyZeros};
}

bool readDump(QStringView text, EepromImage &image, const std::function<void(const QString &)> &trace)
{
    return readDumpChecked(text, image, trace).ok();
}

} // namespace eeprom
