// Naming the cells by the field map, the programmer's dump layout, and the image a Save would
// send built from settings without sending anything.
#include "eeprom/CellMap.h"
#include "eeprom/DumpReader.h"
#include "history/RecordFields.h"
#include "settings/CellValues.h"
#include "settings/NamedValues.h"

#include <QTest>

using eeprom::cellRole;
using eeprom::fieldMap;

namespace {

// Every cell non-zero and distinct from its neighbours, so a stray write shows.
EepromImage patternImage()
{
    // Value-initialised to zero first; the loop then overwrites each cell.
    EepromImage image{};
    // The remainder is 0 to 254 and the added 1 makes it 1 to 255, so no cell is zero and each
    // still fits a byte. Cell 0 gets 12 (0x0C) and cell 1 gets 49 (0x31), the first two values of
    // the dump row expected further down.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = (i * 37 + 11) % 255 + 1;
    return image;
}

// The image as a store would leave it: the bias block copied to its mirrors.
EepromImage mirrored(EepromImage image)
{
    // The image comes in by value, so the caller's copy stays as it was. Each offset is added to a
    // cell of the block: cell 0x02 lands at 0x42 and 0x52.
    for (int offset : eeprom::biasMirrorOffsets)
        for (int cell = 0; cell < eeprom::biasBlockSize; ++cell)
            image[std::size_t(cell + offset)] = image[std::size_t(cell)];
    return image;
}

// Upper-cases only the digits, not the 0x, and pads to two places: 5 becomes 0x05, the spelling
// the described texts use.
QString hex2(int cell) { return QStringLiteral("0x") + QString::number(cell, 16).toUpper().rightJustified(2, u'0'); }

} // namespace

// The field map is the table under test. One group of slots walks all cells and compares their
// roles with it; the others take single cells or settings from data rows and compare the texts or
// images built from them.
class TestCellMap : public QObject
{
    Q_OBJECT
private slots:
    void everyFieldCellIsNamed();
    void partNames_data();
    void partNames();
    void mirrorsAreLinked();
    void describesCells_data();
    void describesCells();
    void dumpTextReadsBackAsADump();
    void saveImageChangesOnlyTheEditedCells_data();
    void saveImageChangesOnlyTheEditedCells();
    void historyNamesValuesAsTheCellsDo_data();
    void historyNamesValuesAsTheCellsDo();
};

void TestCellMap::everyFieldCellIsNamed()
{
    // Marks the cells a field or one of its mirrors has claimed. It serves twice: to catch
    // overlapping rows, and to leave over the cells that must have no role.
    std::array<bool, eeprom::cellCount> seen{};
    // A failed check inside the lambda returns from the lambda only; the test is marked as failed
    // but the loops go on.
    const auto check = [&](const eeprom::FieldSpec &row, int offset) {
        for (int i = 0; i < row.width; ++i) {
            const int cell = row.cell + offset + i;
            const eeprom::CellRole &role = cellRole(cell);
            // Compared by address, so a role has to point into the field map itself and not at a
            // copy of its row.
            QVERIFY2(role.field == &row, qPrintable(hex2(cell)));
            QCOMPARE(role.byte, i);
            QCOMPARE(role.copyOffset, offset);
            QVERIFY(eeprom::fieldText(role).startsWith(QString::fromUtf8(row.name)));
            // The address named is where the field's copy begins, not the cell asked about: for
            // 0x51 it is 0x50. The original cells must not mention a copy at all.
            QCOMPARE(eeprom::fieldText(role).contains(QStringLiteral("copy at ") + hex2(row.cell + offset)), offset != 0);
            QVERIFY2(!seen[std::size_t(cell)], "a cell claimed twice");
            seen[std::size_t(cell)] = true;
        }
    };
    for (const eeprom::FieldSpec &row : fieldMap) {
        check(row, 0);
        // Only fields that start inside the bias block have mirrors; for the others an offset
        // would point at cells belonging to something else.
        if (row.cell < eeprom::biasBlockSize)
            for (int offset : eeprom::biasMirrorOffsets)
                check(row, offset);
    }
    for (int cell = 0; cell < eeprom::cellCount; ++cell) {
        if (seen[std::size_t(cell)])
            continue;
        QVERIFY2(!cellRole(cell).used(), qPrintable(hex2(cell)));
        QVERIFY(eeprom::fieldText(cellRole(cell)).isEmpty());
    }
}

void TestCellMap::partNames_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<QString>("part");
    QTest::newRow("two cells, first") << 0x00 << "high byte of 2";
    QTest::newRow("two cells, second") << 0x01 << "low byte of 2";
    // 0x5F is 0x0F plus the mirror offset 0x50, so a copy's byte is named as the original's is.
    QTest::newRow("copy, second") << 0x5F << "low byte of 2";
    QTest::newRow("three cells, first") << 0x1A << "high byte of 3";
    QTest::newRow("three cells, middle") << 0x1B << "middle byte of 3";
    QTest::newRow("three cells, last") << 0x3D << "low byte of 3";
    // A field of one cell has no byte order to tell, so its part is empty, just as for an unused
    // cell.
    QTest::newRow("one cell") << 0x1E << "";
    QTest::newRow("unused") << 0x7F << "";
}

void TestCellMap::partNames()
{
    QFETCH(int, cell);
    QFETCH(QString, part);
    QCOMPARE(eeprom::partText(cellRole(cell)), part);
}

void TestCellMap::mirrorsAreLinked()
{
    for (int cell = 0; cell < eeprom::cellCount; ++cell) {
        const eeprom::CellRole &role = cellRole(cell);
        const QList<int> linked = eeprom::linkedCells(cell);
        // used() is asked first, so the field is followed only for a cell that has one. A mirror's
        // role points at the original row, which keeps mirrors on the checked side too.
        if (!role.used() || role.field->cell >= eeprom::biasBlockSize) {
            QVERIFY2(linked.isEmpty(), qPrintable(hex2(cell)));
            continue;
        }
        // The same byte of the same field in all three places, each linked to the other two.
        QCOMPARE(linked.size(), 2);
        for (int other : linked) {
            QVERIFY(other != cell);
            QCOMPARE(cellRole(other).field, role.field);
            QCOMPARE(cellRole(other).byte, role.byte);
            // The mirrors lie whole blocks away from the original, so 0x03, 0x43 and 0x53 share
            // one remainder.
            QCOMPARE(other % eeprom::biasBlockSize, cell % eeprom::biasBlockSize);
            QVERIFY(eeprom::linkedCells(other).contains(cell));
        }
    }
}

void TestCellMap::describesCells_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<QStringList>("lines");
    // 0x00-0x01 hold 0x0079 (121 quarter mA: 30 mA shown); the copy at 0x50 holds 0x0091.
    QTest::newRow("bias, high byte")
        << 0x00
        << QStringList{"Cell 0x00: 00", "Bias current with audio, tube 1, high byte of 2", "Shown in the window: 30 mA",
                       "Same byte at 0x40, 0x50"};
    // The window's value comes from the original cells, 0x0079. The copy holds 0x0091, which is
    // 145 quarter mA or 36 mA, and gets a line of its own because it differs.
    QTest::newRow("copy that differs")
        << 0x51
        << QStringList{"Cell 0x51: 91", "Bias current with audio, tube 1 (copy at 0x50), low byte of 2",
                       "Shown in the window: 30 mA", "This copy holds: 36 mA", "Same byte at 0x01, 0x41"};
    // 0x15 is 21 half units; the 10.5 is shown as 10.
    QTest::newRow("one cell, half units")
        << 0x1E << QStringList{"Cell 0x1E: 15", "Audio threshold", "Shown in the window: 10"};
    QTest::newRow("hours") << 0x3A << QStringList{"Cell 0x3A: 02", "Total service hours, low byte of 3",
                                                  "Shown in the window: 2 h"};
    QTest::newRow("unused")
        << 0x20 << QStringList{"Cell 0x20: AB", "Not a setting or counter: the module's own, sent back as read"};
}

void TestCellMap::describesCells()
{
    QFETCH(int, cell);
    QFETCH(QStringList, lines);
    // Cells not set below stay zero, among them the high bytes at 0x00, 0x40 and 0x50.
    EepromImage image{};
    image[0x01] = image[0x41] = 0x79;
    image[0x51] = 0x91;
    image[0x1E] = 0x15;
    image[0x3A] = 0x02;
    image[0x20] = 0xAB;
    QCOMPARE(named::describeCell(image, cell).split(u'\n'), lines);
}

void TestCellMap::dumpTextReadsBackAsADump()
{
    const EepromImage image = patternImage();
    const QString text = eeprom::dumpText(image);
    const QStringList rows = text.split(u'\n', Qt::SkipEmptyParts);
    // 128 cells at eight to a row give 16 rows, and the last one begins at cell 120, which is
    // 0x78.
    QCOMPARE(rows.size(), 16);
    // The two blanks after each value, the last one included, are part of the layout.
    QCOMPARE(rows.first(), QStringLiteral("0000 0C  31  56  7B  A0  C5  EA  10  "));
    QVERIFY(rows.last().startsWith(QStringLiteral("0078 ")));

    EepromImage read{};
    // The reader expects a whole programmer run, so the success line and the heading are put
    // before the bare rows.
    const eeprom::DumpResult result = eeprom::readDumpChecked(QStringLiteral("Read successfully.\n\nEEData Memory\n") + text, read);
    QVERIFY(result.ok());
    for (int cell = 0; cell < eeprom::cellCount; ++cell)
        QCOMPARE(read[std::size_t(cell)], image[std::size_t(cell)]);
}

void TestCellMap::saveImageChangesOnlyTheEditedCells_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("delta"); // added to the value in shown units
    QTest::addColumn<QList<int>>("cells");
    // Tube 2's audio bias at 0x02-0x03; +1 mA is +4 in the low byte unless it carries.
    QTest::newRow("bias with audio, tube 2") << "bias_audio_2" << 1 << QList<int>{0x03, 0x43, 0x53};
    // 64 mA is 256 quarter mA, or 0x0100, so the low byte keeps its value and only the high byte
    // rises by one, in the original and both mirrors.
    QTest::newRow("idle bias, tube 4, +64 mA: high byte only") << "bias_idle_4" << 64 << QList<int>{0x0E, 0x4E, 0x5E};
    QTest::newRow("fault time") << "fault_time" << 1 << QList<int>{0x15};
    QTest::newRow("audio threshold") << "audio_threshold" << -1 << QList<int>{0x1E};
    // With no edit the list must be empty, which shows that reading the settings and building the
    // image again loses nothing.
    QTest::newRow("nothing edited") << "audio_threshold" << 0 << QList<int>{};
}

void TestCellMap::saveImageChangesOnlyTheEditedCells()
{
    QFETCH(QString, key);
    QFETCH(int, delta);
    QFETCH(QList<int>, cells);
    EepromImage module = patternImage();
    // Values whose stored form is a whole number of shown units, so that a Save of the values
    // as shown changes nothing.
    for (const eeprom::FieldSpec &row : fieldMap)
        if (row.scale > 1)
            module[std::size_t(row.cell + row.width - 1)] &= ~std::uint32_t(row.scale - 1);
    // Mirrored only after the rounding. Copies that still held the old bytes would be rewritten by
    // the save image and turn up as differences nobody edited.
    module = mirrored(module);
    SettingsInput settings = named::settingsFromImage(module, Restrictions::none());
    // input() gives access to the setting itself, so the addition edits settings. The pattern's
    // 0x7B at cell 0x03 was rounded to 0x78, and 1 mA more makes it 0x7C without a carry.
    named::find(key)->input(settings) += delta;
    QCOMPARE(eeprom::differingCells(module, imageForSave(module, settings)), cells);
}

// The history's details and export name a value as the EEPROM view and the change lists do,
// with the unit the window shows it in.
void TestCellMap::historyNamesValuesAsTheCellsDo_data()
{
    QTest::addColumn<int>("recordField");
    QTest::addColumn<int>("cell"); // -1: a value no cell holds
    QTest::addColumn<QString>("label");
    QTest::newRow("bias") << int(FieldBiasAudio1 + 2) << 0x04 << "Bias current with audio, tube 3 (mA)";
    QTest::newRow("fault time") << int(FieldFaultTime) << 0x14 << "Fault time (s)";
    QTest::newRow("plain number") << int(FieldAudioThreshold) << 0x1E << "Audio threshold";
    QTest::newRow("hours") << int(FieldTotalHours) << 0x38 << "Total service hours (h)";
    QTest::newRow("counter") << int(FieldFaultCount1 + 3) << 0x6D << "Fault counter, tube 4";
    QTest::newRow("computed") << int(FieldIdleHours) << -1 << "Idle hours (h)";
    QTest::newRow("record's own") << int(FieldAmpName) << -1 << "Amplifier name";
}

void TestCellMap::historyNamesValuesAsTheCellsDo()
{
    QFETCH(int, recordField);
    QFETCH(int, cell);
    QFETCH(QString, label);
    QCOMPARE(recordFieldLabel(recordField), label);
    // Only the start is compared, because the label may add a unit: the cell says Fault time, the
    // record Fault time (s).
    if (cell >= 0)
        QVERIFY2(label.startsWith(eeprom::fieldText(cellRole(cell))), qPrintable(eeprom::fieldText(cellRole(cell))));
}

// No application object is created; the tests only call functions on images and need neither an
// event loop nor a display.
QTEST_APPLESS_MAIN(TestCellMap)
#include "test_cell_map.moc"
