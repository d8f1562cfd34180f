// Feeds arbitrary text to the dump reader, whole and cut short at a length taken from the input,
// and checks what the reader promises about the image.
#include "eeprom/DumpReader.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr qsizetype kDumpExtent = 622; // header to the end of the last value
constexpr qsizetype kMaxHeaderPosition = 999'999;
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_dump_reader: %s\n", what);
    std::abort();
}

// True when the reader must turn the text down before writing any cell.
bool rejectedEarly(QStringView text)
{
    const qsizetype p = text.indexOf(u"EEData Memory");
    return p <= 0 || p > kMaxHeaderPosition || text.size() < p + kDumpExtent;
}

// The address of the first value holding a character that is neither a hex digit nor white
// space, or -1; only for a text that holds a complete dump.
int firstUnreadableValue(QStringView text)
{
    const qsizetype p = text.indexOf(u"EEData Memory");
    for (int cell = 0; cell < 128; ++cell) {
        const qsizetype at = p + 19 + 38 * (cell / 8) + 4 * (cell % 8);
        for (const QChar c : text.sliced(at, 2)) {
            const char16_t u = c.unicode();
            const bool digit = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
            if (!digit && !c.isSpace())
                return cell;
        }
    }
    return -1;
}

struct Read {
    bool accepted;
    EepromImage image;
};

Read readChecked(QStringView text)
{
    Read read{false, {}};
    read.image.fill(kUntouched);
    read.accepted = eeprom::readDump(text, read.image);

    EepromImage traced;
    traced.fill(kUntouched);
    int traceLines = 0;
    const bool tracedAccepted =
        eeprom::readDump(text, traced, [&](const QString &line) { traceLines += !line.isEmpty(); });
    if (tracedAccepted != read.accepted || traced != read.image || traceLines == 0)
        fail("tracing changed the result");

    EepromImage checkedImage;
    checkedImage.fill(kUntouched);
    const eeprom::DumpResult checked = eeprom::readDumpChecked(text, checkedImage);
    if (checked.ok() != read.accepted || checkedImage != read.image)
        fail("readDumpChecked and readDump disagree");

    const int unreadable = rejectedEarly(text) ? -1 : firstUnreadableValue(text);
    if (rejectedEarly(text) || unreadable >= 0) {
        if (read.accepted)
            fail("accepted a text without a complete, readable dump");
        if (unreadable >= 0
            && (checked.status != eeprom::DumpResult::Status::UnreadableValue || checked.address != unreadable))
            fail("an unreadable value reported wrongly");
        for (const std::uint32_t cell : read.image)
            if (cell != kUntouched)
                fail("a rejected dump changed the image");
        return read;
    }
    int zeros = 0;
    for (std::size_t i = 0; i < read.image.size(); ++i) {
        const std::uint32_t cell = read.image[i];
        if (i < 0x80) {
            if (cell > 0xFF)
                fail("a cell holds more than one byte");
            zeros += cell == 0;
        } else if (cell != kUntouched) {
            fail("a cell beyond 0x7F was written");
        }
    }
    if (read.accepted != (zeros <= 120))
        fail("the zero count does not match the result");
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data),
                                           static_cast<qsizetype>(size));
    const Read whole = readChecked(text);

    // The last two bytes choose where a shorter copy of the text ends.
    std::size_t cutSeed = 0;
    if (size >= 2)
        cutSeed = static_cast<std::size_t>(data[size - 1]) << 8 | data[size - 2];
    const qsizetype cut = static_cast<qsizetype>(cutSeed % (static_cast<std::size_t>(text.size()) + 1));
    const QStringView shorter = QStringView(text).first(cut);
    const Read early = readChecked(shorter);

    // A cut after the dump's end reads the same header and the same values.
    const qsizetype p = text.indexOf(u"EEData Memory");
    if (!rejectedEarly(text) && cut >= p + kDumpExtent
        && (early.accepted != whole.accepted || early.image != whole.image))
        fail("cutting text after the dump changed the read");

    // The hexadecimal readers take any short view.
    for (qsizetype n = 0; n <= std::min<qsizetype>(text.size(), 5); ++n) {
        const QStringView head = QStringView(text).first(n);
        if (eeprom::toHex1(head) > 0xFF || eeprom::toHex(head) > 0xFFFF)
            fail("a two-digit value beyond one byte");
    }
    return 0;
}
