// The Intel HEX text of the image that the programmer writes into the module.
#include "eeprom/HexWriter.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

using Cells = QList<int>;   // the eight cells of one record

namespace {

// Fills one record of an otherwise zero image: record 2 covers cells 16 to 23. Needs a record from
// 0 to 15 and at least eight cells.
EepromImage imageWithRecord(int record, const Cells &cells)
{
    EepromImage image{};
    for (int k = 0; k < 8; ++k)
        image[8 * record + k] = static_cast<std::uint32_t>(cells[k]);
    return image;
}

EepromImage patternImage()
{
    EepromImage image{};
    // 91 is odd and shares no factor with 256, so the 128 values all differ (7, 98, 189, 24 and so
    // on) and swapped or shifted cells show up in a comparison.
    for (std::size_t i = 0; i < 0x80; ++i)
        image[i] = (i * 91 + 7) % 256;
    // The formula gives 0x2C here; this puts the largest byte value in the last cell the text
    // covers. Cell 104 holds 0xFF as well.
    image[0x7F] = 0xFF;
    return image;
}

} // namespace

class TestHexWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesRecord_data();
    void writesRecord();
    void zeroImageChecksums_data();
    void zeroImageChecksums();
    void textFrame();
    void ignoresCellsAbove7F();
    void readsBackWithIndependentReader();
};

void TestHexWriter::writesRecord_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<QString>("expected");

    // Each cell takes two bytes, its value and then 00, so 0x78 reads 7800. The sum 0x10 + 0x42 +
    // 4 * 0x78 is 0x232, and its low byte 0x32 negated gives CE.
    QTest::newRow("record 0, BCAP 30 mA")
        << 0 << Cells{0x00, 0x78, 0x00, 0x78, 0x00, 0x78, 0x00, 0x78}
        << ":1042000000007800000078000000780000007800CE";
    // Sixteen bytes per record put record 2 at 0x4200 + 0x20.
    QTest::newRow("record 2, fault settings and version")
        << 2 << Cells{0x01, 0x90, 0x00, 0x28, 0x00, 0x02, 0x00, 0x03}
        << ":1042200001009000000028000000020000000300D0";
    QTest::newRow("record 15, zeros")
        << 15 << Cells(8, 0) << ":1042F00000000000000000000000000000000000BE";
    QTest::newRow("record 15, 0xFF")
        << 15 << Cells(8, 0xFF) << ":1042F000FF00FF00FF00FF00FF00FF00FF00FF00C6";
    QTest::newRow("record 10, upper-case digits")
        << 10 << Cells{0xAB, 0xCD, 0xEF, 0x0A, 0xB0, 0x01, 0xFE, 0x9C}
        << ":1042A000AB00CD00EF000A00B0000100FE009C0052";
}

void TestHexWriter::writesRecord()
{
    QFETCH(int, record);
    QFETCH(Cells, cells);
    QFETCH(QString, expected);

    // No line end follows the last record, so the split gives no empty piece at the end.
    const QStringList records = eeprom::hexText(imageWithRecord(record, cells)).split(QStringLiteral("\r\n"));
    QCOMPARE(records.size(), 16);
    QCOMPARE(records.at(record), expected);
}

void TestHexWriter::zeroImageChecksums_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("checksum");

    // The address grows by 0x10 per record, so the checksum falls by 0x10 and wraps from 0E to FE
    // at record 11.
    const char *checksums[] = {"AE", "9E", "8E", "7E", "6E", "5E", "4E", "3E",
                               "2E", "1E", "0E", "FE", "EE", "DE", "CE", "BE"};
    for (int i = 0; i < 16; ++i)
        QTest::addRow("record %d", i) << i << QString::fromLatin1(checksums[i]);
}

void TestHexWriter::zeroImageChecksums()
{
    QFETCH(int, record);
    QFETCH(QString, checksum);

    const QStringList records = eeprom::hexText(EepromImage{}).split(QStringLiteral("\r\n"));
    // The 35 zeros are the last address digit, two digits of record type and 32 of data.
    const QString expected = QStringLiteral(":1042%1").arg(record, 1, 16).toUpper()
                             + QString(35, u'0') + checksum;
    QCOMPARE(records.at(record), expected);
}

void TestHexWriter::textFrame()
{
    const QString text = eeprom::hexText(patternImage());
    // 16 records of 43 characters and 15 separators of two: 688 + 30.
    QCOMPARE(text.size(), 718);
    QCOMPARE(text.count(QStringLiteral("\r\n")), 15);
    QVERIFY(!text.endsWith(u'\n'));
    QVERIFY(!text.contains(QStringLiteral(":00000001FF")));
    for (const QString &record : text.split(QStringLiteral("\r\n"))) {
        QCOMPARE(record.size(), 43);
        // Bytes of a well-formed record, checksum included, sum to 0 modulo 256.
        unsigned sum = 0;
        // Starts after the colon; the length checked above leaves 42 digits, which are 21 whole
        // pairs.
        for (int pos = 1; pos < record.size(); pos += 2) {
            bool ok = false;
            sum += record.mid(pos, 2).toUInt(&ok, 16);
            QVERIFY(ok);
        }
        QCOMPARE(sum % 256, 0u);
        // toUInt accepts lower-case digits too, so the case needs its own check.
        QCOMPARE(record, record.toUpper());
    }
}

void TestHexWriter::ignoresCellsAbove7F()
{
    EepromImage image = patternImage();
    const QString text = eeprom::hexText(image);
    for (std::size_t cell = 0x80; cell < image.size(); ++cell)
        image[cell] = 0x5A;
    QCOMPARE(eeprom::hexText(image), text);
}

void TestHexWriter::readsBackWithIndependentReader()
{
    const QString srecCat = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    if (srecCat.isEmpty())
        QSKIP("srec_cat (package srecord) is not installed");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString hexPath = dir.filePath(QStringLiteral("image.hex"));
    const QString binPath = dir.filePath(QStringLiteral("image.bin"));
    const EepromImage image = patternImage();
    {
        // Leaving the block closes the file, which flushes it before srec_cat opens it.
        QFile hex(hexPath);
        QVERIFY(hex.open(QIODevice::WriteOnly));
        hex.write(eeprom::hexText(image).toLatin1());
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The negative offset moves the records from 0x4200 to 0, so byte 2 * e of the output belongs
    // to cell e.
    process.start(srecCat, {hexPath, QStringLiteral("-Intel"), QStringLiteral("-offset"), QStringLiteral("-0x4200"),
                            QStringLiteral("-o"), binPath, QStringLiteral("-Binary")});
    QVERIFY(process.waitForFinished(30000));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAll().constData());

    QFile bin(binPath);
    QVERIFY(bin.open(QIODevice::ReadOnly));
    const QByteArray bytes = bin.readAll();
    QCOMPARE(bytes.size(), 256);
    for (int e = 0; e < 128; ++e) {
        // The cast keeps 0xFF at 255; where char is signed, it would become a huge unsigned
        // number.
        QCOMPARE(uint(static_cast<std::uint8_t>(bytes[2 * e])), uint(image[e]));
        QCOMPARE(uint(static_cast<std::uint8_t>(bytes[2 * e + 1])), 0u);
    }
}

QTEST_APPLESS_MAIN(TestHexWriter)
#include "test_hex_writer.moc"
