// Feeds arbitrary bytes to the Intel HEX reader and checks what it promises: a refusal names a
// line of the text; an image holds bytes in cells 0x00-0x7F and nothing beyond, and the program's
// own text of it reads back as the same image, with nothing left unwritten.
#include "eeprom/HexReader.h"
#include "eeprom/HexWriter.h"

#include <QByteArrayView>
#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_hex_reader: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const eeprom::HexReadResult read = eeprom::readHexText(text);
    if (!read.ok()) {
        static const QRegularExpression line(QStringLiteral("^line (\\d+): ."));
        const QRegularExpressionMatch match = line.match(read.fault);
        const qsizetype number = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        if (number < 1 || number > text.count('\n') + 1)
            fail("a refusal that names no line of the text");
        return 0;
    }
    if (!read.fault.isEmpty())
        fail("an image with a fault");
    for (std::size_t cell = 0; cell < read.image->size(); ++cell)
        if (cell < 0x80 ? (*read.image)[cell] > 0xFF : (*read.image)[cell] != 0)
            fail("a cell outside one byte, or one beyond 0x7F set");
    const eeprom::HexReadResult again = eeprom::readHexText(eeprom::hexText(*read.image).toLatin1());
    if (!again.ok() || *again.image != *read.image || !eeprom::unwrittenContents(again).isEmpty())
        fail("the program's own text of an image read back otherwise");
    return 0;
}
