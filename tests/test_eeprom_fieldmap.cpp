// Decoding the module's fields from the image, storing edited settings back and clearing counters.
#include "eeprom/FieldMap.h"

#include <QList>
#include <QPair>
#include <QTest>

using eeprom::Counter;
using eeprom::Field;

// Holds the eeprom functions to cell numbers and byte values written out by hand, so a shifted
// address, a wrong scale or swapped bytes fails here. The decoding tests lay chosen bytes over a
// background image and read a field's raw and shown value. The storing and clearing tests change a
// copy of an image through the code under test, build the expected image cell by cell and compare
// the two whole, so a stray write fails just as a missing one does. The last test walks
// eeprom::fieldMap itself. The tests share no state.
Q_DECLARE_METATYPE(eeprom::Field)
Q_DECLARE_METATYPE(eeprom::Counter)

using Cells = QList<QPair<int, int>>;   // (cell, value)

namespace {

// Every cell non-zero and distinct from its neighbours, so a stray write shows.
EepromImage patternImage()
{
    EepromImage image{};
    // The modulus and the + 1 keep values within 1 to 255, so a pattern cell is a valid byte and
    // never looks cleared. 37 has no common factor with 255, so a value comes back only after 255
    // cells: cell 0 holds 12, cell 1 holds 49.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = (i * 37 + 11) % 255 + 1;
    return image;
}

void setCells(EepromImage &image, const Cells &cells)
{
    for (const auto &[cell, value] : cells)
        image[cell] = static_cast<std::uint32_t>(value);
}

} // namespace

class TestEepromFieldMap : public QObject
{
    Q_OBJECT

private slots:
    void decodesFields_data();
    void decodesFields();
    void idleHoursIsSignedDifference_data();
    void idleHoursIsSignedDifference();
    void mirrorsDoNotAffectShownBias();
    void storeWritesSettingsMirrorsAndNothingElse();
    void storedValuesDecodeBack();
    void savingShownValueDropsRemainder();
    void clearCounterClearsOnlyItsCells_data();
    void clearCounterClearsOnlyItsCells();
    void fieldsDoNotOverlap();
};

void TestEepromFieldMap::decodesFields_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<uint>("raw");
    QTest::addColumn<int>("shown");

    // The first byte of a pair is the high one: 0x00, 0x79 is 121, and 121 / 4 is 30 with 1 left
    // over, which the shown value loses.
    QTest::newRow("BCAP1 0x0079 drops remainder") << Field::BCAP1 << Cells{{0x00, 0x00}, {0x01, 0x79}} << 121u << 30;
    QTest::newRow("BCAP4 high byte") << Field::BCAP4 << Cells{{0x06, 0x01}, {0x07, 0x90}} << 400u << 100;
    QTest::newRow("BCI3") << Field::BCI3 << Cells{{0x0C, 0x00}, {0x0D, 0x64}} << 100u << 25;
    QTest::newRow("FC maximum at 0x10") << Field::FCMax << Cells{{0x10, 0x03}, {0x11, 0x20}} << 800u << 200;
    QTest::newRow("FC minimum at 0x12") << Field::FCMin << Cells{{0x12, 0x00}, {0x13, 0x14}} << 20u << 5;
    QTest::newRow("FT raw 3 shows 1") << Field::FT << Cells{{0x14, 0x00}, {0x15, 0x03}} << 3u << 1;
    QTest::newRow("version 258") << Field::Version << Cells{{0x16, 0x01}, {0x17, 0x02}} << 258u << 258;
    QTest::newRow("serial 65536") << Field::Serial << Cells{{0x1A, 0x01}, {0x1B, 0x00}, {0x1C, 0x00}} << 65536u << 65536;
    QTest::newRow("serial low bytes") << Field::Serial << Cells{{0x1A, 0x00}, {0x1B, 0x30}, {0x1C, 0x39}} << 12345u << 12345;
    // AT takes one cell with scale 2. The 0xFF in the cell after it would turn 200 into 51455 if
    // the decoder read a pair.
    QTest::newRow("AT 0xC8 shows 100, 0x1F ignored") << Field::AT << Cells{{0x1E, 0xC8}, {0x1F, 0xFF}} << 200u << 100;
    QTest::newRow("TSH 24 bits") << Field::TSH << Cells{{0x38, 0xFF}, {0x39, 0xFF}, {0x3A, 0xFF}} << 0xFFFFFFu << 0xFFFFFF;
    QTest::newRow("DWA") << Field::DWA << Cells{{0x3B, 0x00}, {0x3C, 0x02}, {0x3D, 0x9A}} << 666u << 666;
    // The 0x09 just before T1, and just after T4 in the next row, gives a different result if the
    // counter's address is off by one or its width is two.
    QTest::newRow("T1 at 0x6A") << Field::T1 << Cells{{0x69, 0x09}, {0x6A, 0x01}} << 1u << 1;
    QTest::newRow("T4 at 0x6D") << Field::T4 << Cells{{0x6D, 0xFF}, {0x6E, 0x09}} << 255u << 255;
}

void TestEepromFieldMap::decodesFields()
{
    QFETCH(Field, field);
    QFETCH(Cells, cells);
    QFETCH(uint, raw);
    QFETCH(int, shown);

    EepromImage image = patternImage();
    setCells(image, cells);
    QCOMPARE(eeprom::rawValue(image, field), raw);
    QCOMPARE(eeprom::shownValue(image, field), shown);
}

void TestEepromFieldMap::idleHoursIsSignedDifference_data()
{
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<int>("idle");

    // 0x000100 is 256 and 0x00012C is 300, so the result is 256 - 300 = -44. The subtraction must
    // be signed, since DWA may exceed TSH.
    QTest::newRow("TSH 256, DWA 300") << Cells{{0x38, 0}, {0x39, 1}, {0x3A, 0}, {0x3B, 0}, {0x3C, 1}, {0x3D, 0x2C}} << -44;
    QTest::newRow("TSH 1234, DWA 666") << Cells{{0x38, 0}, {0x39, 4}, {0x3A, 0xD2}, {0x3B, 0}, {0x3C, 2}, {0x3D, 0x9A}} << 568;
    QTest::newRow("TSH 0, DWA max") << Cells{{0x38, 0}, {0x39, 0}, {0x3A, 0}, {0x3B, 0xFF}, {0x3C, 0xFF}, {0x3D, 0xFF}} << -0xFFFFFF;
}

void TestEepromFieldMap::idleHoursIsSignedDifference()
{
    QFETCH(Cells, cells);
    QFETCH(int, idle);

    EepromImage image = patternImage();
    setCells(image, cells);
    QCOMPARE(eeprom::idleHours(image), idle);
}

void TestEepromFieldMap::mirrorsDoNotAffectShownBias()
{
    EepromImage image{};
    setCells(image, {{0x00, 0x00}, {0x01, 0x78}, {0x08, 0x00}, {0x09, 0x64}});
    EepromImage withMirrors = image;
    // Both copies get values far from the originals: decoding 0xAAAA would show 10922 and 0x5555
    // would show 5461, instead of 30 or 25.
    for (int n = 0; n < 16; ++n) {
        withMirrors[0x40 + n] = 0xAA;
        withMirrors[0x50 + n] = 0x55;
    }
    QCOMPARE(eeprom::shownValue(withMirrors, Field::BCAP1), 30);
    QCOMPARE(eeprom::shownValue(withMirrors, Field::BCI1), 25);
}

void TestEepromFieldMap::storeWritesSettingsMirrorsAndNothingElse()
{
    eeprom::StoredSettings settings;
    settings.bcap = {120, 124, 128, 132};   // 30, 31, 32, 33 mA
    settings.bci = {400, 100, 104, 0};      // 100, 25, 26, 0 mA
    settings.fcMin = 20;                    // 5 mA
    settings.fcMax = 800;                   // 200 mA
    settings.faultTime = 20;                // 10 s
    settings.audioThreshold = 200;          // 100

    const EepromImage before = patternImage();
    EepromImage image = before;
    eeprom::storeSettings(image, settings);

    const Cells biasBlock{
        {0x00, 0x00}, {0x01, 0x78}, {0x02, 0x00}, {0x03, 0x7C},
        {0x04, 0x00}, {0x05, 0x80}, {0x06, 0x00}, {0x07, 0x84},
        {0x08, 0x01}, {0x09, 0x90}, {0x0A, 0x00}, {0x0B, 0x64},
        {0x0C, 0x00}, {0x0D, 0x68}, {0x0E, 0x00}, {0x0F, 0x00},
    };
    EepromImage expected = before;
    // Each bias byte is expected three times: the 0x78 of cell 0x01 also in 0x41 and 0x51.
    for (const auto &[cell, value] : biasBlock) {
        expected[cell] = value;
        expected[cell + 0x40] = value;
        expected[cell + 0x50] = value;
    }
    setCells(expected, {{0x10, 0x03}, {0x11, 0x20},    // FC maximum
                        {0x12, 0x00}, {0x13, 0x14},    // FC minimum
                        {0x14, 0x00}, {0x15, 0x14},    // FT
                        {0x1E, 0xC8}});                // AT, 0x1F keeps its value

    // Compared cell by cell rather than with ==, so a failure names the cell and both values.
    for (std::size_t cell = 0; cell < image.size(); ++cell) {
        if (image[cell] != expected[cell])
            QFAIL(qPrintable(QStringLiteral("cell 0x%1 is %2, expected %3")
                                 .arg(cell, 2, 16, QLatin1Char('0'))
                                 .arg(image[cell])
                                 .arg(expected[cell])));
    }
}

void TestEepromFieldMap::storedValuesDecodeBack()
{
    eeprom::StoredSettings settings;
    // Exact multiples of the scales, so nothing is lost on the way and the numbers shown are the
    // factors. 4 * 200 and 2 * 400 are both 800, 0x0320, which needs the high byte as well.
    settings.bcap = {4 * 10, 4 * 11, 4 * 12, 4 * 200};
    settings.bci = {4 * 13, 4 * 14, 4 * 15, 4 * 16};
    settings.fcMin = 4 * 7;
    settings.fcMax = 4 * 150;
    settings.faultTime = 2 * 400;
    settings.audioThreshold = 2 * 2;

    EepromImage image = patternImage();
    eeprom::storeSettings(image, settings);

    QCOMPARE(eeprom::shownValue(image, Field::BCAP1), 10);
    QCOMPARE(eeprom::shownValue(image, Field::BCAP4), 200);
    QCOMPARE(eeprom::shownValue(image, Field::BCI3), 15);
    QCOMPARE(eeprom::shownValue(image, Field::FCMin), 7);
    QCOMPARE(eeprom::shownValue(image, Field::FCMax), 150);
    QCOMPARE(eeprom::shownValue(image, Field::FT), 400);
    QCOMPARE(eeprom::shownValue(image, Field::AT), 2);
}

void TestEepromFieldMap::savingShownValueDropsRemainder()
{
    EepromImage image{};
    setCells(image, {{0x00, 0x00}, {0x01, 0x79}});
    const int shown = eeprom::shownValue(image, Field::BCAP1);
    QCOMPARE(shown, 30);

    eeprom::StoredSettings settings;
    // The shown 30 goes back as 30 * 4 = 120, 0x78, so the odd 1 of the stored 121 is gone after a
    // save, from the original and from both copies.
    settings.bcap.fill(shown * 4);
    eeprom::storeSettings(image, settings);
    for (int base : {0x00, 0x40, 0x50}) {
        QCOMPARE(image[base], 0x00u);
        QCOMPARE(image[base + 1], 0x78u);
    }
}

void TestEepromFieldMap::clearCounterClearsOnlyItsCells_data()
{
    QTest::addColumn<Counter>("counter");
    QTest::addColumn<QList<int>>("cells");

    QTest::newRow("TSH") << Counter::TSH << QList<int>{0x38, 0x39, 0x3A};
    QTest::newRow("DWA") << Counter::DWA << QList<int>{0x3B, 0x3C, 0x3D};
    QTest::newRow("T1") << Counter::T1 << QList<int>{0x6A};
    QTest::newRow("T2") << Counter::T2 << QList<int>{0x6B};
    QTest::newRow("T3") << Counter::T3 << QList<int>{0x6C};
    QTest::newRow("T4") << Counter::T4 << QList<int>{0x6D};
}

void TestEepromFieldMap::clearCounterClearsOnlyItsCells()
{
    QFETCH(Counter, counter);
    QFETCH(QList<int>, cells);

    const EepromImage before = patternImage();
    EepromImage image = before;
    eeprom::clearCounter(image, counter);

    EepromImage expected = before;
    // The background has no zero cell, so a counter cell left uncleared cannot pass by chance.
    for (int cell : cells)
        expected[cell] = 0;
    QVERIFY(image == expected);
}

void TestEepromFieldMap::fieldsDoNotOverlap()
{
    // Null means the cell is unclaimed; otherwise it is the name of the field holding it, kept so
    // a clash can name both fields.
    std::array<const char *, 0x80> owner{};
    for (const eeprom::FieldSpec &row : eeprom::fieldMap) {
        for (int cell = row.cell; cell < row.cell + row.width; ++cell) {
            // Must come before the lookup below, which would index past the array for a cell of
            // 0x80 or more; a failed QVERIFY2 leaves the function.
            QVERIFY2(cell < 0x80, row.name);
            QVERIFY2(!owner[cell], qPrintable(QStringLiteral("%1 overlaps %2").arg(row.name, owner[cell])));
            owner[cell] = row.name;
        }
    }
}

QTEST_APPLESS_MAIN(TestEepromFieldMap)
#include "test_eeprom_fieldmap.moc"
