// Reading the programmer's EEPROM dump into the image, and the two-digit hexadecimal reader.
#include "eeprom/DumpReader.h"
#include "eeprom/FieldMap.h"

#include <QFile>
#include <QStringList>
#include <QTest>

#include <cstdint>

using Values = QList<int>;   // the 128 values of a dump, cell order

namespace {

// The defaults describe the programmer's usual output. The other settings change characters but
// never positions, since each separator and line end stays one character long.
struct DumpLayout {
    bool lowerCase = false;
    QChar fill = u' ';       // between values, and trailing each line's data text
    QChar lineEnd = u'\n';
    bool labels = true;      // "0000 " style labels, or fill characters instead
};

// A dump as the programmer prints it: prefixLength characters, the header, one line end, then
// sixteen 38-character lines of a 5-character label and eight "XX" values, each followed by two
// fill characters, and a line end.
QString dumpText(const Values &values, qsizetype prefixLength, const DumpLayout &layout = {})
{
    // The filler puts the header at exactly the index prefixLength, which is what the position
    // tests vary.
    QString text(prefixLength, u'.');
    text += QStringLiteral("EEData Memory");
    text += layout.lineEnd;
    for (int j = 0; j < 16; ++j) {
        // Either way the label takes five characters, for example "0008 " for the second line.
        // With the values and the line end, a line has 5 + 8 * 4 + 1 = 38.
        text += layout.labels ? QStringLiteral("%1 ").arg(8 * j, 4, 16, QLatin1Char('0')).toUpper()
                              : QString(5, layout.fill);
        for (int k = 0; k < 8; ++k) {
            // value() gives 0 beyond the end of a short list, and zero padding keeps each value
            // two characters wide.
            QString digits = QStringLiteral("%1").arg(values.value(8 * j + k), 2, 16, QLatin1Char('0'));
            text += layout.lowerCase ? digits.toLower() : digits.toUpper();
            text += layout.fill;
            text += layout.fill;
        }
        text += layout.lineEnd;
    }
    // This tail lies behind the data. With a prefix of 20 the whole text has 20 + 622 + 21 = 663
    // characters, the same as the full fixture.
    text += QStringLiteral("\nOperation Succeeded\n");
    return text;
}

// 128 values of which the first nonZero are non-zero.
Values valuesWithNonZero(int nonZero)
{
    // The remainder is at most 254, so adding 1 gives 1 to 255 and never an accidental zero. The
    // number of zeros is thus exactly 128 - nonZero.
    Values values(128, 0);
    for (int i = 0; i < nonZero; ++i)
        values[i] = 1 + (i * 53) % 255;
    return values;
}

// No cell is zero, so a reader that clears the image before refusing a text is caught.
EepromImage patternImage()
{
    EepromImage image{};
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = (i * 37 + 11) % 255 + 1;
    return image;
}

// Where the two characters of a cell's value start in a text whose header is at headerAt.
qsizetype valuePosition(qsizetype headerAt, int cell)
{
    return headerAt + 19 + 38 * (cell / 8) + 4 * (cell % 8);
}

// A missing fixture ends the program with its name, so no test goes on with an empty text.
QString fixture(const char *name)
{
    QFile file(QStringLiteral(HALVORIX_FIXTURES_DIR "/pk2cmd/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return QString::fromUtf8(file.readAll());
}

// Compares only the 128 cells that a dump covers; what happens to the cells from 0x80 on is
// checked by the tests themselves.
void compareCells(const EepromImage &image, const Values &values)
{
    for (int cell = 0; cell < 128; ++cell)
        QCOMPARE(image[cell], static_cast<std::uint32_t>(values[cell]));
}

} // namespace

// Needed for layouts as a test data column, and placed outside the unnamed namespace because it
// specializes a Qt template.
Q_DECLARE_METATYPE(DumpLayout)

class TestDumpReader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first and then runs the slot of the same name once
    // for each row, so the names must stay paired.
    void toHex1ReadsFirstTwoCharacters_data();
    void toHex1ReadsFirstTwoCharacters();
    void toHexCombinesTwoBytes_data();
    void toHexCombinesTwoBytes();
    void decodesFixtureModule();
    void readsAtFixedPositions_data();
    void readsAtFixedPositions();
    void zeroThreshold_data();
    void zeroThreshold();
    void rejectsHeaderPosition_data();
    void rejectsHeaderPosition();
    void firstHeaderCounts();
    void shortTextIsRejectedUntouched_data();
    void shortTextIsRejectedUntouched();
    void tracesTheRead();
    void noiseInAValueRefusesTheDump_data();
    void noiseInAValueRefusesTheDump();
    void blanksInAValueStillRead_data();
    void blanksInAValueStillRead();
    void statusSaysWhy_data();
    void statusSaysWhy();
};

using Status = eeprom::DumpResult::Status;
Q_DECLARE_METATYPE(Status)

void TestDumpReader::toHex1ReadsFirstTwoCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("value");

    QTest::newRow("7F") << "7F" << 127u;
    QTest::newRow("7f") << "7f" << 127u;
    QTest::newRow("ff") << "ff" << 255u;
    QTest::newRow("00") << "00" << 0u;
    QTest::newRow("blank 7") << " 7" << 7u;
    // A blank is skipped and does not hold a place: "7 " is 7, not 0x70.
    QTest::newRow("7 blank") << "7 " << 7u;
    QTest::newRow("tab 7") << "\t7" << 7u;
    QTest::newRow("hyphens") << "--" << 0u;
    QTest::newRow("blanks") << "  " << 0u;
    // Reading stops at the first character that is neither blank nor digit, so a minus sign gives
    // 0 and "1g" gives the 1 before the letter.
    QTest::newRow("minus 7") << "-7" << 0u;
    QTest::newRow("1g") << "1g" << 1u;
    QTest::newRow("only two characters") << "123" << 0x12u;
    // The blank uses up one of the two characters, so only the 1 is read and the 2 is out of
    // reach.
    QTest::newRow("third digit after blank") << " 12" << 1u;
    QTest::newRow("one character") << "A" << 10u;
    QTest::newRow("empty") << "" << 0u;
}

void TestDumpReader::toHex1ReadsFirstTwoCharacters()
{
    QFETCH(QString, text);
    QFETCH(uint, value);
    QCOMPARE(eeprom::toHex1(text), value);
}

void TestDumpReader::toHexCombinesTwoBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("value");

    QTest::newRow("12AB") << "12AB" << 0x12ABu;
    QTest::newRow("ffff") << "ffff" << 0xFFFFu;
    // The text is split into two pairs before reading: "7 " gives 0x07 and "7F" gives 0x7F.
    // Skipping the blank across the whole text would give 0x77F only by chance of the digits.
    QTest::newRow("bytes read separately") << "7 7F" << 0x077Fu;
    // The first pair is always the high byte; with no second pair the low byte is 0.
    QTest::newRow("high only") << "FF" << 0xFF00u;
    // The second pair has one character, "A", which reads as 0x0A and not as 0xA0.
    QTest::newRow("three characters") << "01A" << 0x010Au;
    QTest::newRow("empty") << "" << 0u;
}

void TestDumpReader::toHexCombinesTwoBytes()
{
    QFETCH(QString, text);
    QFETCH(uint, value);
    QCOMPARE(eeprom::toHex(text), value);
}

void TestDumpReader::decodesFixtureModule()
{
    QFile file(QStringLiteral(HALVORIX_FIXTURES_DIR "/pk2cmd/read-full.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The later tests that change single values in this fixture rely on the header standing at 20.
    QCOMPARE(text.indexOf(QStringLiteral("EEData Memory")), 20);

    EepromImage image{};
    QVERIFY(eeprom::readDump(text, image));

    using eeprom::Field;
    using eeprom::shownValue;
    QCOMPARE(shownValue(image, Field::Serial), 12345);
    QCOMPARE(shownValue(image, Field::Version), 3);
    for (Field f : {Field::BCAP1, Field::BCAP2, Field::BCAP3, Field::BCAP4})
        QCOMPARE(shownValue(image, f), 30);
    for (Field f : {Field::BCI1, Field::BCI2, Field::BCI3, Field::BCI4})
        QCOMPARE(shownValue(image, f), 25);
    QCOMPARE(shownValue(image, Field::FCMin), 10);
    QCOMPARE(shownValue(image, Field::FCMax), 100);
    QCOMPARE(shownValue(image, Field::FT), 1);
    QCOMPARE(shownValue(image, Field::AT), 50);
    QCOMPARE(shownValue(image, Field::TSH), 1234);
    QCOMPARE(shownValue(image, Field::DWA), 666);
    QCOMPARE(shownValue(image, Field::T1), 1);
    QCOMPARE(shownValue(image, Field::T2), 0);
    QCOMPARE(shownValue(image, Field::T3), 2);
    QCOMPARE(shownValue(image, Field::T4), 0);
    // A dump holds 128 values, so the cells from 0x80 on keep the zeros they started with.
    for (std::size_t cell = 0x80; cell < image.size(); ++cell)
        QCOMPARE(image[cell], 0u);
}

void TestDumpReader::readsAtFixedPositions_data()
{
    QTest::addColumn<qsizetype>("prefix");
    QTest::addColumn<DumpLayout>("layout");

    // Position 1 is the lowest that is accepted; a header at 0 is refused.
    QTest::newRow("header at 1") << qsizetype(1) << DumpLayout{};
    QTest::newRow("header at 40") << qsizetype(40) << DumpLayout{};
    QTest::newRow("lower-case digits") << qsizetype(20) << DumpLayout{true, u' ', u'\n', true};
    // Only the positions count: '#' between the values, 'Z' for a line end and filler instead of
    // labels must not disturb the read.
    QTest::newRow("separators, labels and line ends anything")
        << qsizetype(20) << DumpLayout{false, u'#', u'Z', false};
    QTest::newRow("carriage returns as line ends") << qsizetype(9) << DumpLayout{false, u' ', u'\r', true};
}

void TestDumpReader::readsAtFixedPositions()
{
    QFETCH(qsizetype, prefix);
    QFETCH(DumpLayout, layout);

    Values values(128);
    for (int i = 0; i < 128; ++i)
        values[i] = (i * 91 + 7) % 256;   // covers 0x00..0xFF with mixed digits
    // The last and the first cell get digits with letters, so the ends of the dump are also tested
    // for upper and lower case.
    values[0x7F] = 0xFF;
    values[0x00] = 0xAB;

    EepromImage image = patternImage();
    const EepromImage before = image;
    QVERIFY(eeprom::readDump(dumpText(values, prefix, layout), image));
    compareCells(image, values);
    // The image started with a pattern, so this shows that a successful read leaves the upper
    // cells alone instead of clearing them.
    for (std::size_t cell = 0x80; cell < image.size(); ++cell)
        QCOMPARE(image[cell], before[cell]);
}

// The zeros are 128 minus the non-zero count. 128 - 8 = 120 is still accepted and 128 - 7 = 121 is
// not.
void TestDumpReader::zeroThreshold_data()
{
    QTest::addColumn<int>("nonZero");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("116 zeros") << 12 << true;
    QTest::newRow("120 zeros") << 8 << true;
    QTest::newRow("121 zeros") << 7 << false;
    QTest::newRow("124 zeros") << 4 << false;
    QTest::newRow("all zeros") << 0 << false;
}

void TestDumpReader::zeroThreshold()
{
    QFETCH(int, nonZero);
    QFETCH(bool, accepted);

    const Values values = valuesWithNonZero(nonZero);
    EepromImage image = patternImage();
    QCOMPARE(eeprom::readDump(dumpText(values, 40), image), accepted);
    // A dump rejected for its zeros still leaves its values in the image.
    compareCells(image, values);
}

void TestDumpReader::rejectsHeaderPosition_data()
{
    QTest::addColumn<QString>("text");

    // All values are non-zero, so a refusal can only come from the header.
    const Values values = valuesWithNonZero(128);
    QTest::newRow("header at 0") << dumpText(values, 0);
    QTest::newRow("header at 1,000,000") << dumpText(values, 1'000'000);
    QString missing = dumpText(values, 20);
    // Only one letter changes case and the length stays the same; the search for the header must
    // be case-sensitive.
    missing.replace(QStringLiteral("EEData Memory"), QStringLiteral("EEData memory"));
    QTest::newRow("header missing (case differs)") << missing;
}

void TestDumpReader::rejectsHeaderPosition()
{
    QFETCH(QString, text);

    EepromImage image = patternImage();
    const EepromImage before = image;
    QVERIFY(!eeprom::readDump(text, image));
    // Without a usable header nothing is stored, in contrast to a refusal for too many zeros,
    // where the values are already in the image.
    QVERIFY(image == before);
}

void TestDumpReader::firstHeaderCounts()
{
    const Values first = valuesWithNonZero(128);
    Values second(128, 0x42);

    {
        // A later header with another dump is ignored.
        EepromImage image{};
        QVERIFY(eeprom::readDump(dumpText(first, 10) + dumpText(second, 5), image));
        compareCells(image, first);
    }
    {
        // The first header at 0 rejects the text although a later one would be readable.
        EepromImage image{};
        // The search does not go on to the second header after the first one is refused.
        QVERIFY(!eeprom::readDump(dumpText(first, 0) + dumpText(second, 5), image));
        QVERIFY(image == EepromImage{});
    }
    {
        // The last header that still fits: position 999,999.
        EepromImage image{};
        QVERIFY(eeprom::readDump(dumpText(first, 999'999), image));
        compareCells(image, first);
    }
}

void TestDumpReader::shortTextIsRejectedUntouched_data()
{
    QTest::addColumn<qsizetype>("prefix");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<bool>("accepted");

    // The last data text ends 622 characters after the header starts.
    QTest::newRow("header at 40, 662 characters") << qsizetype(40) << qsizetype(662) << true;
    // One character less than 40 + 622 = 662 is too short, even though the two digits of the last
    // value are still there; the fill characters and line end after them are needed too.
    QTest::newRow("header at 40, 661 characters") << qsizetype(40) << qsizetype(661) << false;
    QTest::newRow("header at 40, cut mid-dump") << qsizetype(40) << qsizetype(300) << false;
    QTest::newRow("header at 20, cut after header") << qsizetype(20) << qsizetype(33) << false;
    // 9 + 622 = 631, so the needed length moves with the header and is no fixed number.
    QTest::newRow("header at 9, 631 characters") << qsizetype(9) << qsizetype(631) << true;
}

void TestDumpReader::shortTextIsRejectedUntouched()
{
    QFETCH(qsizetype, prefix);
    QFETCH(qsizetype, length);
    QFETCH(bool, accepted);

    const Values values = valuesWithNonZero(128);
    // Cut from a heap copy of exactly that length, so reading past it would show under ASan.
    const QString full = dumpText(values, prefix);
    const QString text = full.left(length);
    // left() gives the whole string if the length is too large, so this guards the rows against a
    // wrong number.
    QCOMPARE(text.size(), length);

    EepromImage image = patternImage();
    const EepromImage before = image;
    QCOMPARE(eeprom::readDump(text, image), accepted);
    if (accepted)
        compareCells(image, values);
    else
        QVERIFY(image == before);
}

void TestDumpReader::tracesTheRead()
{
    Values values(128, 0);
    for (int k = 0; k < 8; ++k)
        values[k] = k % 2 ? 0x78 : 0;   // BCAP of 30 mA on all four tubes
    for (int i = 8; i < 16; ++i)
        values[i] = 0x64;

    QStringList messages;
    const auto trace = [&messages](const QString &m) { messages << m; };
    EepromImage image{};
    QVERIFY(eeprom::readDump(dumpText(values, 40), image, trace));

    // One opening message, then for each of 16 lines the data text, the label and eight values,
    // then the count of zeros: 162 in all.
    QCOMPARE(messages.size(), 1 + 16 * (2 + 8) + 1);
    QCOMPARE(messages.at(0), QStringLiteral("Read(int): Loading to array\n"));
    // The line's data text is traced before its label, with the blanks and line end it had in the
    // dump and one more line end.
    QCOMPARE(messages.at(1), QStringLiteral("00  78  00  78  00  78  00  78  \n\n"));
    QCOMPARE(messages.at(2), QStringLiteral("0000 \n"));
    QCOMPARE(messages.at(3), QStringLiteral("val=0\n"));
    QCOMPARE(messages.at(4), QStringLiteral("val=120\n"));
    // Each line takes ten messages, so the second line begins at 11 with its data text and has its
    // label at 12 and its first value at 13.
    QCOMPARE(messages.at(12), QStringLiteral("0008 \n"));
    QCOMPARE(messages.at(13), QStringLiteral("val=100\n"));
    // Four cells hold 0x78 and eight hold 0x64, which leaves 128 - 12 = 116 zeros, few enough to
    // be accepted.
    QCOMPARE(messages.last(), QStringLiteral("zeros=116\n"));

    // Without a header only the opening message is traced.
    messages.clear();
    QVERIFY(!eeprom::readDump(QStringLiteral("no dump here"), image, trace));
    QCOMPARE(messages, QStringList{QStringLiteral("Read(int): Loading to array\n")});
}

void TestDumpReader::noiseInAValueRefusesTheDump_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("address");

    // 1234 service hours are 00 04 D2 at 0x38; "#2" used to read as 0 and show 1024.
    QTest::newRow("service hours, first character") << 0x3A << "#2" << "003A";
    QTest::newRow("service hours, second character") << 0x38 << "0?" << "0038";
    QTest::newRow("minus sign") << 0x00 << "-7" << "0000";
    QTest::newRow("digit then letter beyond F") << 0x7F << "1g" << "007F";
    // This is the character that UTF-8 decoding puts in place of invalid bytes, so damaged output
    // reaches the reader in this form.
    QTest::newRow("replacement character") << 0x41 << QString(QChar(0xFFFD)) + u'0' << "0041";
    // Unicode counts this character as the digit 1, but a value may contain only the plain
    // hexadecimal digits.
    QTest::newRow("full-width digit") << 0x10 << QString(QChar(0xFF11)) + u'0' << "0010";
    QTest::newRow("control character") << 0x6C << QString(QChar(0x01)) + u'2' << "006C";
}

void TestDumpReader::noiseInAValueRefusesTheDump()
{
    QFETCH(int, cell);
    QFETCH(QString, value);
    QFETCH(QString, address);

    QString text = fixture("read-full.txt");
    // Two characters replace two, so the other values keep their positions and the noise is the
    // only reason to refuse.
    text.replace(valuePosition(20, cell), 2, value);
    QCOMPARE(text.size(), 663);

    EepromImage image = patternImage();
    const EepromImage before = image;
    const eeprom::DumpResult result = eeprom::readDumpChecked(text, image);
    QCOMPARE(result.status, Status::UnreadableValue);
    QCOMPARE(result.address, cell);
    QCOMPARE(result.addressText(), address);
    // Every value is checked before the first is stored, so even noise in the last cell leaves the
    // image as it was.
    QVERIFY(image == before);

    // The old answer is a refusal too, and the first bad value in address order is named.
    QVERIFY(!eeprom::readDump(text, image));
    QVERIFY(image == before);
    // Adds a second bad value in the last cell. The reported address stays with the first one, and
    // in the row that already uses 0x7F both are the same cell.
    text.replace(valuePosition(20, 0x7F), 2, QStringLiteral("xx"));
    QCOMPARE(eeprom::readDumpChecked(text, image).address, cell);

    // Noise wins over a dump that would be refused for its zeros, and changes nothing either.
    QString zeros = dumpText(Values(128, 0), 20);
    zeros.replace(valuePosition(20, cell), 2, value);
    // Unreadable values are looked for before zeros are counted, so the caller learns of the noise
    // and not of an empty module.
    QCOMPARE(eeprom::readDumpChecked(zeros, image).status, Status::UnreadableValue);
    QVERIFY(image == before);
}

// Blanks and tabs are the exception to the refusal of noise: they are accepted in either place,
// and two blanks count as 0.
void TestDumpReader::blanksInAValueStillRead_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<uint>("read");

    QTest::newRow("digit, blank") << "7 " << 7u;
    QTest::newRow("blank, digit") << " 7" << 7u;
    QTest::newRow("tab, digit") << "\tA" << 10u;
    QTest::newRow("two blanks") << "  " << 0u;
    QTest::newRow("lower case") << "d2" << 0xD2u;
}

void TestDumpReader::blanksInAValueStillRead()
{
    QFETCH(QString, value);
    QFETCH(uint, read);

    QString text = fixture("read-full.txt");
    text.replace(valuePosition(20, 0x3A), 2, value);
    EepromImage image{};
    QCOMPARE(eeprom::readDumpChecked(text, image).status, Status::Ok);
    QCOMPARE(image[0x3A], read);
    // The cell before keeps its fixture value, so the blank did not shift the read.
    QCOMPARE(image[0x39], 0x04u);
}

void TestDumpReader::statusSaysWhy_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Status>("status");

    const QString full = fixture("read-full.txt");
    QTest::newRow("a module") << full << Status::Ok;
    QTest::newRow("no header") << fixture("no-programmer.txt") << Status::NoHeader;
    // Dropping the 20 characters before the header moves it to 0, which is reported as if there
    // were none.
    QTest::newRow("header at 0") << full.mid(20) << Status::NoHeader;
    QTest::newRow("cut inside the last value") << full.left(20 + 621) << Status::Short;
    QTest::newRow("unplugged module") << fixture("read-unplugged.txt") << Status::TooManyZeros;
    // Each "00" becomes two blanks, which read as 0, so all 128 values count as zeros. The labels
    // change as well, which does not matter because they are not read.
    QTest::newRow("values all blank count as zeros")
        << dumpText(Values(128, 0), 20).replace(u'0', u' ') << Status::TooManyZeros;
}

void TestDumpReader::statusSaysWhy()
{
    QFETCH(QString, text);
    QFETCH(Status, status);

    EepromImage image{};
    const eeprom::DumpResult result = eeprom::readDumpChecked(text, image);
    QCOMPARE(result.status, status);
    QCOMPARE(result.ok(), status == Status::Ok);
    // An address is given only for an unreadable value; in all the cases here it stays -1.
    QCOMPARE(result.address, -1);
}

// The reader works on strings alone, so these tests run without an application object.
QTEST_APPLESS_MAIN(TestDumpReader)
#include "test_dump_reader.moc"
