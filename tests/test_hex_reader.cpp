// The strict Intel HEX reader behind every hex file and backup written to the module: the
// program's own text, the PIC assembler's EEPROM image and the programmer's whole-device
// read-out are taken; every damaged or ambiguous file is refused, naming its line.
#include "eeprom/HexReader.h"
#include "eeprom/HexWriter.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kOtherMemory =
    QStringLiteral("This file also holds program memory and configuration words; only the data EEPROM is written");

// Every cell distinct enough that a cell read from the wrong place shows.
EepromImage sample()
{
    EepromImage image{};
    for (int cell = 0; cell < 0x80; ++cell)
        image[cell] = unsigned(cell * 7 + 3) & 0xFF;
    return image;
}

QByteArray hexOf(const EepromImage &image) { return eeprom::hexText(image).toLatin1(); }

// ":" + the record's bytes in hex, with its checksum appended.
QByteArray withSum(const QByteArray &record)
{
    const QByteArray bytes = QByteArray::fromHex(record.mid(1));
    unsigned sum = 0;
    for (char b : bytes)
        sum += quint8(b);
    return record + QByteArray::number((256 - sum % 256) % 256, 16).rightJustified(2, '0').toUpper();
}

// The program's own text with record line (0-based) replaced.
QByteArray withLine(const QByteArray &text, int line, const QByteArray &replacement)
{
    QList<QByteArray> lines = text.split('\n');
    lines[line] = replacement + (line + 1 < lines.size() ? "\r" : "");
    return lines.join('\n');
}

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(HALVORIX_FIXTURES_DIR "/hex/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

bool sameCells(const EepromImage &a, const EepromImage &b) { return std::equal(a.begin(), a.begin() + 0x80, b.begin()); }

} // namespace

class TestHexReader : public QObject
{
    Q_OBJECT
private slots:
    // The same cells however the records are spelt, ordered or placed by a segment record.
    void takesTheModulesCellsInAnyLayout_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray own = hexOf(sample());
        QList<QByteArray> lines = own.split('\n');
        for (QByteArray &line : lines)
            line = line.trimmed();
        QTest::newRow("as written") << own;
        QTest::newRow("final line end") << own + "\r\n";
        QTest::newRow("lower case, LF") << own.toLower().replace("\r\n", "\n");
        QTest::newRow("end-of-file record") << own + "\r\n:00000001FF\r\n";
        QList<QByteArray> reversed(lines.rbegin(), lines.rend());
        QTest::newRow("records in reverse order") << reversed.join('\n');
        QTest::newRow("a record given twice alike") << own + "\r\n" + lines[3];
        QTest::newRow("linear segment 0") << ":020000040000FA\n" + lines.join('\n');
        // Segment 0x0420 puts offset 0x0000 at byte address 0x4200.
        QByteArray segmented = withSum(":020000020420") + '\n';
        for (const QByteArray &line : lines)
            segmented += withSum(':' + line.mid(1, 2) + "00" + line.mid(5, 2) + line.mid(7, 2 + 32)) + '\n';
        QTest::newRow("segment 0x0420, offsets from 0") << segmented;
        // Eight cells a record, split into records of two cells at odd places.
        QByteArray small;
        for (int cell = 0; cell < 0x80; cell += 2)
            small += withSum(":04" + QByteArray::number(0x4200 + 2 * cell, 16).toUpper() + "00"
                             + QByteArray::number(sample()[cell], 16).rightJustified(2, '0') + "00"
                             + QByteArray::number(sample()[cell + 1], 16).rightJustified(2, '0') + "00")
                     + "\n";
        QTest::newRow("records of two cells") << small;
        // An editor's blank lines at the end, after the end-of-file record or without one.
        QTest::newRow("blank lines after the end record") << own + "\r\n:00000001FF\r\n\r\n \n";
        QTest::newRow("blank lines at the end, no end record") << own + "\n\n\t\n";
    }
    void takesTheModulesCellsInAnyLayout()
    {
        QFETCH(QByteArray, text);
        const eeprom::HexReadResult read = eeprom::readHexText(text);
        QVERIFY2(read.ok(), qPrintable(read.fault));
        QVERIFY(sameCells(*read.image, sample()));
        QVERIFY(std::all_of(read.image->begin() + 0x80, read.image->end(), [](unsigned v) { return v == 0; }));
        QCOMPARE(eeprom::unwrittenContents(read), QStringList());
    }

    // Files the PIC toolchain and the programmer write: the assembler's EEPROM image and the
    // programmer's read-out of the whole device, as written and with CRLF and lower case. An
    // independent reader (srecord), where it is installed, finds the same cells.
    void takesToolchainFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("biasLow");  // cell 0x01
        QTest::addColumn<int>("lastCell"); // cell 0x7F
        QTest::addColumn<QStringList>("unwritten");
        QTest::newRow("assembler's EEPROM image") << "module-eeprom.hex" << 0x8C << 0xA5 << QStringList();
        QTest::newRow("programmer's read-out") << "device-readout.hex" << 0x78 << 0x00 << QStringList{kOtherMemory};
        QTest::newRow("read-out, CRLF, lower case") << "device-readout-crlf-lower.hex" << 0x78 << 0x00 << QStringList{kOtherMemory};
    }
    void takesToolchainFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, biasLow);
        QFETCH(int, lastCell);
        QFETCH(QStringList, unwritten);
        const eeprom::HexReadResult read = eeprom::readHexText(fixture(name));
        QVERIFY2(read.ok(), qPrintable(read.fault));
        const EepromImage &image = *read.image;
        QCOMPARE(int(image[0x01]), biasLow);
        QCOMPARE(int(image[0x1A] << 16 | image[0x1B] << 8 | image[0x1C]), 12345);
        QCOMPARE(int(image[0x7F]), lastCell);
        QCOMPARE(eeprom::unwrittenContents(read), unwritten);

        const QString srecCat = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
        if (srecCat.isEmpty())
            QSKIP("srec_cat (package srecord) is not installed");
        QTemporaryDir dir;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(srecCat, {QStringLiteral(HALVORIX_FIXTURES_DIR "/hex/") + name, QStringLiteral("-Intel"),
                                QStringLiteral("-crop"), QStringLiteral("0x4200"), QStringLiteral("0x4300"),
                                QStringLiteral("-offset"), QStringLiteral("-0x4200"), QStringLiteral("-o"),
                                dir.filePath(QStringLiteral("eeprom.bin")), QStringLiteral("-Binary")});
        QVERIFY(process.waitForFinished(30000));
        QVERIFY2(process.exitCode() == 0, process.readAll().constData());
        QFile bin(dir.filePath(QStringLiteral("eeprom.bin")));
        QVERIFY(bin.open(QIODevice::ReadOnly));
        const QByteArray words = bin.readAll();
        QCOMPARE(words.size(), 0x100);
        for (int cell = 0; cell < 0x80; ++cell)
            QCOMPARE(quint8(words[2 * cell]), quint8(image[cell]));
    }

    // The assembler's image is kept with its source; the assembler makes the same cells of it now.
    void theAssemblerMakesTheKeptImage()
    {
        const QString gpasm = QStandardPaths::findExecutable(QStringLiteral("gpasm"));
        if (gpasm.isEmpty())
            QSKIP("gpasm (package gputils) is not installed");
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(HALVORIX_FIXTURES_DIR "/hex/module-eeprom.asm"), dir.filePath("module-eeprom.asm")));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(dir.path());
        process.start(gpasm, {QStringLiteral("module-eeprom.asm")});
        QVERIFY(process.waitForFinished(30000));
        QVERIFY2(process.exitCode() == 0, process.readAll().constData());
        QFile made(dir.filePath(QStringLiteral("module-eeprom.hex")));
        QVERIFY(made.open(QIODevice::ReadOnly));
        const eeprom::HexReadResult assembled = eeprom::readHexText(made.readAll());
        QVERIFY2(assembled.ok(), qPrintable(assembled.fault));
        QVERIFY(sameCells(*assembled.image, *eeprom::readHexText(fixture(QStringLiteral("module-eeprom.hex"))).image));
    }

    // Cells 0x80-0xFF are not the module's: left out, and named when they hold anything but
    // the erased 0xFF.
    void upperCellsAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("upper");
        QTest::addColumn<bool>("named");
        QTest::newRow("erased") << withSum(":10430000FF00FF00FF00FF00FF00FF00FF00FF00") << false;
        QTest::newRow("one cell set") << withSum(":10430000FF00FF00FF005A00FF00FF00FF00FF00") << true;
    }
    void upperCellsAreLeftOut()
    {
        QFETCH(QByteArray, upper);
        QFETCH(bool, named);
        const eeprom::HexReadResult read = eeprom::readHexText(hexOf(sample()) + "\r\n" + upper);
        QVERIFY2(read.ok(), qPrintable(read.fault));
        QVERIFY(sameCells(*read.image, sample()));
        QCOMPARE(read.image->at(0x83), 0u);
        QCOMPARE(eeprom::unwrittenContents(read).size(), named ? 1 : 0);
        if (named)
            QVERIFY(eeprom::unwrittenContents(read).first().startsWith(QStringLiteral("Cells 0x80-0xFF")));
    }

    // Every fault a hand-edited, cut, foreign or damaged file can have is refused, naming the
    // first faulty line.
    void refuses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("fault");
        const QByteArray own = hexOf(sample());
        const QList<QByteArray> lines = own.split('\n');
        QByteArray edited = own;
        edited[12] = edited[12] == '0' ? '1' : '0'; // a value changed by hand, checksum left alone
        QTest::newRow("value edited") << edited << "line 1: checksum error";
        QTest::newRow("empty") << QByteArray() << "line 1: the file is empty";
        QTest::newRow("blank lines only") << QByteArray("\t\n\r\n") << "line 1: the file is empty";
        QTest::newRow("truncated record") << own.left(400) << "line 9: a record of";
        QTest::newRow("records missing") << lines.mid(0, 5).join('\n')
                                         << "line 5: the file does not give cells 0x28-0x7F"; // the text stops on its fifth line
        QTest::newRow("one record missing, end record") << (lines.mid(0, 2) + lines.mid(3)).join('\n') + "\r\n:00000001FF"
                                                        << "line 16: the file does not give cells 0x10-0x17,";
        QTest::newRow("not hex") << QByteArray("serial 12345, bias 30 mA\n") << "line 1: not an Intel HEX record";
        QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01", 6) << "line 1: not an Intel HEX record";
        QTest::newRow("non-digit") << withLine(own, 2, ":1042200078Z0780078007800780064006400640064006E") << "line 3: character";
        // Program memory alone, as for another device: no EEPROM at all.
        QTest::newRow("program memory only") << QByteArray(":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n")
                                             << "line 2: the file does not give cells 0x00-0x7F";
        // A linear segment of 1 moves every record to 0x14200 and up.
        QTest::newRow("segment moves the cells away") << ":020000040001F9\n" + own << "line 17: the file does not give cells 0x00-0x7F";
        QTest::newRow("high byte") << withLine(own, 0, withSum(":1042000003010A00110018001F0026002D003400"))
                                   << "line 1: cell 0x00 has a high byte 0x01";
        QTest::newRow("high byte above the module's cells") << own + "\r\n" + withSum(":024300001101")
                                                            << "line 17: cell 0x80 has a high byte 0x01";
        QTest::newRow("cell given twice") << own + "\r\n" + withSum(":024200000400")
                                          << "line 17: cell 0x00 (address 0x4200) is given twice, as 0x03 and as 0x04";
        QTest::newRow("program word given twice") << ":020000040000FA\n" + withSum(":020010000102") + "\n"
                                                         + withSum(":0100110003") + "\n" + own
                                                  << "line 3: address 0x0011 is given twice, as 0x02 and as 0x03";
        QTest::newRow("count mismatch") << withLine(own, 0, ":1142000078007800780078007800780078007800") << "line 1: the byte count";
        QTest::newRow("start address record") << withSum(":0400000300001234") + "\n" + own << "line 1: record type 0x03";
        QTest::newRow("segment of one byte") << withSum(":0100000400") + "\n" + own
                                             << "line 1: a segment record (type 0x04) with 1 data bytes, not 2";
        QTest::newRow("after end") << own + "\r\n:00000001FF\r\n" + lines[0] << "line 18: text after the end-of-file";
        QTest::newRow("blank line") << lines.mid(0, 3).join('\n') + "\n\n" + lines.mid(3).join('\n') << "line 4: not an Intel HEX";
    }
    void refuses()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, fault);
        const eeprom::HexReadResult read = eeprom::readHexText(text);
        QVERIFY(!read.ok());
        QVERIFY2(read.fault.startsWith(fault), qPrintable(read.fault));
    }
};

QTEST_APPLESS_MAIN(TestHexReader)
#include "test_hex_reader.moc"
