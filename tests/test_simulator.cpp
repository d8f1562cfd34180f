// The programmer simulator: its texts must match the real programmer's byte for byte,
// it must keep the module's EEPROM across runs, refuse bad hex files and play each fault.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands first in the argument list of each run that reads or programs; rejectsUnknownInput()
// shows that a run without it, or with another device, exits with 1.
const QString device = QStringLiteral("/PPIC16F883");

// The expected texts come from the source tree through a compile-time path. A missing one aborts
// the whole test program, because an empty array would only look like a wrong simulator text.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(HALVORIX_FIXTURES_DIR "/pk2cmd/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QByteArray hexFixture(const QString &name)
{
    QFile file(QStringLiteral(HALVORIX_FIXTURES_DIR "/hex/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// A file that can't be opened reads as empty, the same as an empty file. Tests that compare the
// state before and after therefore run fullRead() first, so that there is a state file to compare.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what an earlier test left at the path. The file is closed when the function returns, so
// the data is on disk before a simulator process opens it.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Pads to two digits, so 5 gives "05" and 0xAB gives "AB". Values must stay within 0-255: a larger
// one would give three digits and shift the rest of the record.
QByteArray hexByte(int value)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(2, '0');
}

// ":" + body + its checksum; body is the record's bytes in hex, without the start code.
QByteArray hexRecord(const QByteArray &body)
{
    // The checksum makes all bytes of the record add up to 0 modulo 256. For "024200001100" the
    // sum is 0x02 + 0x42 + 0x11 = 0x55, so "AB" is appended. The outer modulo turns 256 into 0
    // when the sum is already a multiple of 256.
    int sum = 0;
    for (char byte : QByteArray::fromHex(body))
        sum += static_cast<unsigned char>(byte);
    return ':' + body + hexByte((256 - sum % 256) % 256);
}

// One data record of eight EEPROM cells at byte address 0x4200 + 16 * record.
QByteArray eepromRecord(int record, const QList<int> &cells)
{
    // 0x10 is the byte count: eight cells of two bytes each, so the list must hold exactly eight
    // values. Each cell goes out as its low byte and then a zero high byte. Record 15 starts at
    // 0x42F0, the last one whose low address byte fits in two digits.
    QByteArray body = "1042" + hexByte(16 * record) + "00";
    for (int value : cells)
        body += hexByte(value) + "00";
    return hexRecord(body);
}

// The whole EEPROM with cell e = 0x80 + e, as the configurator writes it: "\r\n"
// between records, no end-of-file record.
QByteArray countingImage()
{
    // Sixteen records of eight cells make 128 cells, holding 0x80 to 0xFF. No two cells are alike,
    // so a cell stored or printed in the wrong place shows in the dump.
    QList<QByteArray> records;
    for (int record = 0; record < 16; ++record) {
        QList<int> cells;
        for (int e = 8 * record; e < 8 * record + 8; ++e)
            cells << 0x80 + e;
        records << eepromRecord(record, cells);
    }
    return records.join("\r\n");
}

// The program report with its time line replaced, so that reports compare as texts.
QByteArray withoutTimeLine(QByteArray report)
{
    // Only the second line is looked at, and only when it has the form "01-Jan-2000, 12:34:56". A
    // line in another form stays as it is and then fails the comparison with the fixture, so the
    // layout of the time is still tested.
    static const QRegularExpression timeLine(QStringLiteral("^\\d\\d-[A-Z][a-z]{2}-\\d{4}, \\d\\d:\\d\\d:\\d\\d$"));
    QList<QByteArray> lines = report.split('\n');
    if (lines.size() > 1 && timeLine.match(QString::fromLatin1(lines[1])).hasMatch())
        lines[1] = "<time>";
    return lines.join('\n');
}

} // namespace

using namespace Qt::StringLiterals;

class TestSimulator : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The simulator's EEPROM file for the current test or data row, set by init() and handed over
    // by environment().
    QString m_state;

    // Starts from the caller's environment but sets or removes each simulator variable used here,
    // so that one exported in the developer's shell can't change a result. HOME points into the
    // temporary directory, which keeps the default state file out of the real home.
    QProcessEnvironment environment(const QString &fault = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("PK2CMD_SIM_STATE"), m_state);
        env.remove(QStringLiteral("PK2CMD_SIM_LOG"));
        env.remove(QStringLiteral("PK2CMD_SIM_DELAY_MS"));
        if (fault.isEmpty())
            env.remove(QStringLiteral("PK2CMD_SIM_FAULT"));
        else
            env.insert(QStringLiteral("PK2CMD_SIM_FAULT"), fault);
        return env;
    }

    // Standard error is merged into the output, so an error text is compared like any other. A run
    // that takes longer than 10 seconds gives only a warning here and returns what has arrived;
    // the caller's comparison then has to fail the test.
    QByteArray run(const QStringList &args, const QProcessEnvironment &env, int *exitCode = nullptr)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(HALVORIX_SIM_PATH), args);
        if (!process.waitForFinished(10000))
            qWarning("simulator did not finish");
        if (exitCode)
            *exitCode = process.exitCode();
        return process.readAll();
    }

    QByteArray run(const QStringList &args, const QString &fault = {}, int *exitCode = nullptr)
    {
        return run(args, environment(fault), exitCode);
    }

    // Reads all 128 cells. On a fresh state path it also creates the state file, and some tests
    // call it for that alone and drop the output.
    QByteArray fullRead(const QString &fault = {}) { return run({device, QStringLiteral("-GE0-7F")}, fault); }

    // The space in the name is deliberate: the path must reach the simulator as one argument word
    // behind -F. The path is the same for all tests, and init() does not remove the file.
    QString hexPath() const { return m_dir.filePath(QStringLiteral("module data.hex")); }

private slots:
    // Qt Test calls this before each test function and again for each data row.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The directory does not exist yet, so the simulator has to create it. The row's tag is
        // added to the end of the file name: "whole EEPROM" gives
        // "state/factoryRead/module.hexwhole_EEPROM". Tags must therefore differ within a test and
        // contain no slash.
        m_state = m_dir.filePath(QStringLiteral("state/%1/module.hex").arg(QTest::currentTestFunction()));
        if (QTest::currentDataTag())
            m_state += QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    }

    void factoryRead_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole EEPROM") << "-GE0-7F" << "read-full.txt";
        QTest::newRow("tail from 0x67") << "-GE67-7F" << "read-67-7f.txt";
    }

    void factoryRead()
    {
        QFETCH(QString, range);
        QFETCH(QString, expected);
        QCOMPARE(run({device, range}), fixture(expected));
        QVERIFY(QFile::exists(m_state));
        // The first run found no state file and had to make one, so only this second run shows
        // that what was stored gives the same text.
        QCOMPARE(run({device, range}), fixture(expected)); // read back from the state file
    }

    void defaultStateUnderHome()
    {
        QProcessEnvironment env = environment();
        // Without the variable the simulator falls back to a path under HOME, which environment()
        // has moved into the temporary directory.
        env.remove(QStringLiteral("PK2CMD_SIM_STATE"));
        QCOMPARE(run({device, QStringLiteral("-GE0-7F")}, env), fixture(QStringLiteral("read-full.txt")));
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral(".local/state/halvorix-sim/module.hex"))));
    }

    // --image: the file's cells in a state of their own, which a run then reads; the default
    // state is left alone, and a file that cannot be loaded is refused with its line.
    void imageStartsAModuleOfItsOwn()
    {
        const QByteArray factory = fullRead(); // makes the default state
        const QByteArray defaultState = readAll(m_state);
        writeFile(hexPath(), countingImage());
        int status = -1;
        const QByteArray said = run({QStringLiteral("--image"), hexPath()}, QString(), &status);
        QCOMPARE(status, 0);
        const QString imageState = QFileInfo(m_state).absolutePath() + QStringLiteral("/images/module data.state");
        QVERIFY2(said.contains("PK2CMD_SIM_STATE=" + imageState.toUtf8() + "\n"), said.constData());

        QProcessEnvironment onImage = environment();
        onImage.insert(QStringLiteral("PK2CMD_SIM_STATE"), imageState);
        QVERIFY(run({device, QStringLiteral("-GE0-7F")}, onImage).contains("\n0000 80  81  82  83  84  85  86  87  \n"));
        QCOMPARE(readAll(m_state), defaultState);
        QCOMPARE(fullRead(), factory);

        QList<QByteArray> lines = countingImage().split('\n');
        lines[2][5] = lines[2][5] == '0' ? '1' : '0'; // record 3's checksum no longer adds up
        writeFile(hexPath(), lines.join('\n'));
        const QByteArray refused = run({QStringLiteral("--image"), hexPath()}, QString(), &status);
        QCOMPARE(status, 2);
        QVERIFY2(refused.contains("cannot be used: line 3 "), refused.constData());
        QVERIFY(run({device, QStringLiteral("-GE0-7F")}, onImage).contains("\n0000 80  81  82  83  84  85  86  87  \n"));
    }

    void programThenRead()
    {
        writeFile(hexPath(), countingImage());
        const QByteArray report = run({device, QStringLiteral("-ME"), QStringLiteral("-F") + hexPath()});
        QCOMPARE(withoutTimeLine(report), withoutTimeLine(fixture(QStringLiteral("program-ok.txt"))));

        const QByteArray dump = fullRead();
        QVERIFY(dump.contains("\n0000 80  81  82  83  84  85  86  87  \n"));
        QVERIFY(dump.contains("\n0078 F8  F9  FA  FB  FC  FD  FE  FF  \n\nOperation Succeeded\n"));
        // 20 bytes of "Read successfully." with its two newlines, 13 of the heading, 16 rows of 38
        // and 22 for the closing lines make 663. A row is a newline, a four-digit address, a space
        // and eight cells of four characters.
        QCOMPARE(dump.size(), 663);
    }

    void programAcceptsFileVariants_data()
    {
        QTest::addColumn<QByteArray>("hex");
        const QByteArray record0 = eepromRecord(0, {1, 2, 3, 4, 5, 6, 7, 8});
        QTest::newRow("LF and EOF record") << record0 + "\n:00000001FF\n";
        QTest::newRow("lower-case digits") << record0.toLower() + "\r\n";
        QTest::newRow("lines that are not records") << "; cells 0-7\n\n" + record0 + "\r\n\r\nend\n";
        QTest::newRow("linear segment") << hexRecord("020000040000") + "\n" + record0;
        // Segment 0x0420 puts offset 0 at byte address 0x4200.
        QTest::newRow("segment 0x0420") << hexRecord("020000020420") + "\n" + hexRecord("10000000" + record0.mid(9, 32));
        QTest::newRow("program memory and cells 0x80-0xFF beside") << hexRecord("0400000001020304") + "\n" + record0 + "\n"
                                                                     + hexRecord("024300001100");
    }

    void programAcceptsFileVariants()
    {
        QFETCH(QByteArray, hex);
        writeFile(hexPath(), hex);
        const QByteArray report = run({device, QStringLiteral("-ME"), QStringLiteral("-F") + hexPath()});
        QVERIFY2(report.contains("Program Succeeded."), report);
        // Cells the file leaves out are programmed erased.
        QVERIFY(fullRead().contains("\n0000 01  02  03  04  05  06  07  08  \n0008 FF  FF  "));
    }

    // -GF writes the whole device as the programmer does: a segment record, the program memory,
    // all 256 EEPROM cells, the configuration words, the user IDs and the end record, LF only.
    // Programmed back, it leaves the module as it was.
    void readToFileWritesTheWholeDevice()
    {
        const QString path = hexPath();
        QCOMPARE(run({device, QStringLiteral("-GF") + path}), QByteArray("Read successfully.\n\nOperation Succeeded\n"));
        const QByteArray hex = readAll(path);
        QCOMPARE(hex, hexFixture(QStringLiteral("device-readout.hex")));
        QVERIFY(!hex.contains('\r'));
        const QList<QByteArray> lines = hex.trimmed().split('\n');
        QCOMPARE(lines.first(), QByteArray(":020000040000FA"));
        QCOMPARE(lines.last(), QByteArray(":00000001FF"));
        int program = 0, eeprom = 0;
        for (const QByteArray &line : lines) {
            const uint address = line.mid(3, 4).toUInt(nullptr, 16);
            if (line.mid(7, 2) != "00")
                continue;
            program += address < 0x2000;
            eeprom += address >= 0x4200 && address < 0x4400;
        }
        QCOMPARE(program, 512);
        QCOMPARE(eeprom, 32);
        QVERIFY(hex.contains("\n:1042000000007800000078000000780000007800CE\n"));

        const QByteArray stateBefore = readAll(m_state);
        const QByteArray report = run({device, QStringLiteral("-ME"), QStringLiteral("-F") + path});
        QVERIFY2(report.contains("Program Succeeded."), report);
        QCOMPARE(readAll(m_state), stateBefore);
    }

    // -ME takes the EEPROM from files the toolchain writes and nothing else from them.
    void programTakesToolchainFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("firstRow");
        QTest::addColumn<QByteArray>("lastRow");
        QTest::newRow("assembler's EEPROM image") << "module-eeprom.hex" << QByteArray("\n0000 00  8C  00  8C  00  8C  00  8C  \n")
                                                  << QByteArray("\n0078 00  00  00  00  00  00  00  A5  \n");
        QTest::newRow("read-out, CRLF, lower case") << "device-readout-crlf-lower.hex"
                                                    << QByteArray("\n0000 00  78  00  78  00  78  00  78  \n")
                                                    << QByteArray("\n0078 00  00  00  00  00  00  00  00  \n");
    }
    void programTakesToolchainFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, firstRow);
        QFETCH(QByteArray, lastRow);
        writeFile(hexPath(), countingImage()); // a module unlike either file
        run({device, QStringLiteral("-ME"), QStringLiteral("-F") + hexPath()});
        const QByteArray report = run({device, QStringLiteral("-ME"), QStringLiteral("-F") + QStringLiteral(HALVORIX_FIXTURES_DIR "/hex/") + name});
        QVERIFY2(report.contains("Program Succeeded."), report);
        const QByteArray dump = fullRead();
        QVERIFY2(dump.contains(firstRow) && dump.contains(lastRow), dump);
    }

    void refusesBadHex_data()
    {
        QTest::addColumn<QByteArray>("hex");
        const QByteArray good = eepromRecord(0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
        QByteArray badChecksum = good;
        badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
        QTest::newRow("bad checksum") << badChecksum;
        QTest::newRow("odd address") << hexRecord("024201001100");
        QTest::newRow("high byte set") << hexRecord("024200001101");
        QTest::newRow("high byte set above the module's cells") << good + "\n" + hexRecord("024300001101");
        QTest::newRow("count longer than data") << hexRecord("044200001100");
        QTest::newRow("segment record of one byte") << hexRecord("0100000400") + "\n" + good;
        QTest::newRow("start address record") << hexRecord("0400000300001234") + "\n" + good;
        QTest::newRow("not hex") << QByteArray(":02420000110GAB");
        QTest::newRow("no record at all") << good.mid(1);
        QTest::newRow("no data record") << hexRecord("020000040000") + "\n:00000001FF\n";
        QTest::newRow("data after EOF") << QByteArray(":00000001FF\n") + good;
        QTest::newRow("empty file") << QByteArray();
    }

    void refusesBadHex()
    {
        QFETCH(QByteArray, hex);
        fullRead(); // create the state
        const QByteArray stateBefore = readAll(m_state);
        writeFile(hexPath(), hex);
        QCOMPARE(run({device, QStringLiteral("-ME"), QStringLiteral("-F") + hexPath()}),
                 fixture(QStringLiteral("program-bad-hex.txt")));
        // The whole file must be checked before anything is stored: in the rows where a good
        // record comes before the bad line, storing record by record would already have changed
        // the module.
        QCOMPARE(readAll(m_state), stateBefore);
    }

    void refusesMissingFile()
    {
        QCOMPARE(run({device, QStringLiteral("-ME"), QStringLiteral("-F") + hexPath()}),
                 fixture(QStringLiteral("program-bad-hex.txt")));
    }

    void faultTexts_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("programming");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no programmer, read") << "no-programmer" << false << "no-programmer.txt";
        QTest::newRow("no programmer, program") << "no-programmer" << true << "no-programmer.txt";
        QTest::newRow("unplugged") << "unplugged" << false << "read-unplugged.txt";
        QTest::newRow("vdd error") << "vdd-error" << false << "vdd-error.txt";
        QTest::newRow("vdd error, program") << "vdd-error" << true << "vdd-error.txt";
        QTest::newRow("read error") << "read-error" << false << "read-error.txt";
        QTest::newRow("verify failure") << "verify-failure" << true << "program-verify-failed.txt";
        // This fault concerns programming only, so a read under it gives the normal text.
        QTest::newRow("verify failure, read") << "verify-failure" << false << "read-full.txt";
        // Only the timing differs under this fault; run() collects the pieces, and together they
        // must be the normal text. chunkedArrivesInPieces() checks the pieces themselves.
        QTest::newRow("chunked") << "chunked" << false << "read-full.txt";
    }

    // Each fault prints its text and leaves the module as it was.
    void faultTexts()
    {
        QFETCH(QString, fault);
        QFETCH(bool, programming);
        QFETCH(QString, expected);
        fullRead();
        const QByteArray stateBefore = readAll(m_state);
        QStringList args{device, QStringLiteral("-GE0-7F")};
        if (programming) {
            writeFile(hexPath(), countingImage());
            args = QStringList{device, QStringLiteral("-ME"), QStringLiteral("-F") + hexPath()};
        }
        const QByteArray output = run(args, fault);
        if (expected.startsWith(QLatin1String("program-"))) {
            // The differing line is the simulator's own; the rest is the real layout.
            const QByteArray wanted = withoutTimeLine(fixture(expected));
            const QByteArray got = withoutTimeLine(output);
            // The last line holds three six-digit hex numbers in fixed columns. Its form is
            // checked here, and the comparison below stops at the last "Address" so that its
            // values don't matter.
            QVERIFY(QRegularExpression(QStringLiteral("\n[0-9A-F]{6}    [0-9A-F]{6}   [0-9A-F]{6}\n\n$"))
                        .match(QString::fromLatin1(got)).hasMatch());
            QCOMPARE(got.left(got.lastIndexOf("Address")), wanted.left(wanted.lastIndexOf("Address")));
        } else {
            QCOMPARE(output, fixture(expected));
        }
        QCOMPARE(readAll(m_state), stateBefore);
    }

    void versionQuery_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("firmware");
        QTest::newRow("no fault") << "" << "2.32.00";
        QTest::newRow("no programmer") << "no-programmer" << "PICkit 2 not found";
        QTest::newRow("read error: the module is not asked") << "read-error" << "2.32.00";
        QTest::newRow("chunked") << "chunked" << "2.32.00";
    }
    // The version query names no device, touches no module and ends like any successful run.
    void versionQuery()
    {
        QFETCH(QString, fault);
        QFETCH(QString, firmware);
        // Starts at a value that is not success, so the check for 0 can't pass unless run() stored
        // the exit code.
        int exitCode = -1;
        const QString output = QString::fromLatin1(run({QStringLiteral("-?V")}, fault, &exitCode));
        QCOMPARE(exitCode, 0);
        QVERIFY2(output.startsWith(u"Executable Version:    1.20.00\n"_s), qPrintable(output));
        QVERIFY2(output.contains(u"\nOS Firmware Version:   "_s + firmware + u'\n'), qPrintable(output));
        QVERIFY(output.endsWith(u"\nOperation Succeeded\n"_s));
        // init() chose a path that no run has used, so a file here would mean that the query had
        // loaded or created a module.
        QVERIFY(!QFile::exists(m_state));
    }

    void unpluggedProgrammingFailsVerify()
    {
        fullRead();
        const QByteArray stateBefore = readAll(m_state);
        writeFile(hexPath(), countingImage());
        const QByteArray output = run({device, QStringLiteral("-ME"), QStringLiteral("-F") + hexPath()},
                                      QStringLiteral("unplugged"));
        // Address 0 is the first cell to differ: countingImage() wants 0x80 there and the
        // unplugged programmer reads back 00.
        QVERIFY2(output.endsWith("000000    000080   000000\n\n"), output);
        QCOMPARE(readAll(m_state), stateBefore);
    }

    void shortRead()
    {
        const QByteArray output = fullRead(QStringLiteral("short"));
        QVERIFY(output.indexOf("EEData Memory") == 20);
        // The heading starts after the 20 bytes of "Read successfully." and its newlines. In a
        // full dump the rows end at byte 641, so output below 631 bytes breaks off before the last
        // row is complete.
        QVERIFY(output.size() < 631);
        QVERIFY(fixture(QStringLiteral("read-full.txt")).startsWith(output));
    }

    void garbage()
    {
        const QByteArray output = fullRead(QStringLiteral("garbage"));
        QVERIFY(output.size() >= 200);
        QVERIFY(!output.contains("EEData Memory"));
        QStringDecoder decoder(QStringDecoder::Utf8);
        // decode() does its work only when its result is converted to a string. The conversion
        // must therefore come before hasError(), which would otherwise report no error yet.
        const QString text = decoder.decode(output);
        QVERIFY(!text.isEmpty());
        QVERIFY(decoder.hasError());
    }

    void chunkedArrivesInPieces()
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setProcessEnvironment(environment(QStringLiteral("chunked")));
        int chunks = 0;
        QByteArray output;
        // Counts deliveries, not writes: pieces that arrive close together can come in one signal.
        // The test therefore asks for more than ten and not for an exact number.
        connect(&process, &QProcess::readyRead, this, [&] {
            ++chunks;
            output += process.readAll();
        });
        process.start(QStringLiteral(HALVORIX_SIM_PATH), {device, QStringLiteral("-GE0-7F")});
        QVERIFY(process.waitForStarted());
        // Keeps the event loop running while it waits, so readyRead is delivered as the pieces
        // come in.
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 10000);
        // Picks up anything that no readyRead signal has handed over by the time the process ends.
        output += process.readAll();
        QCOMPARE(output, fixture(QStringLiteral("read-full.txt")));
        QVERIFY2(chunks > 10, QByteArray::number(chunks));
    }

    void hangs_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("endsOnTerminate");
        QTest::newRow("hang") << "hang" << true;
        QTest::newRow("ignore-term") << "ignore-term" << false;
    }

    void hangs()
    {
        QFETCH(QString, fault);
        QFETCH(bool, endsOnTerminate);
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setProcessEnvironment(environment(fault));
        process.start(QStringLiteral(HALVORIX_SIM_PATH), {device, QStringLiteral("-GE0-7F")});
        QVERIFY(process.waitForReadyRead(5000));
        // The first signal may bring only part of the text. More than 20 bytes means that the
        // output has got past "Read successfully." and its two newlines into the heading.
        QTRY_VERIFY(process.bytesAvailable() > 20);
        QVERIFY(process.readAll().startsWith("Read successfully.\n\nEEData Memory"));
        // The output has started but the process must not end by itself; without this check a
        // simulator that simply exited could pass for one that hangs.
        QVERIFY(!process.waitForFinished(300));
        process.terminate();
        // When the process should end, 5 seconds is only an upper limit and the wait returns
        // early. When it should ignore the request, the full 500 ms pass before it counts as still
        // running.
        QCOMPARE(process.waitForFinished(endsOnTerminate ? 5000 : 500), endsOnTerminate);
        if (!endsOnTerminate) {
            process.kill();
            QVERIFY(process.waitForFinished(5000));
        }
    }

    void endlessKeepsPrintingRows()
    {
        fullRead();
        const QByteArray stateBefore = readAll(m_state);
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setProcessEnvironment(environment(QStringLiteral("endless")));
        process.start(QStringLiteral(HALVORIX_SIM_PATH), {device, QStringLiteral("-GE0-7F")});
        QByteArray output;
        // Stops at 4 MiB, or earlier if nothing arrives for 5 seconds. The check for Running after
        // the loop catches a simulator that ended by itself.
        while (output.size() < 4 * 1024 * 1024 && process.waitForReadyRead(5000))
            output += process.readAll();
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        QVERIFY(process.waitForFinished(5000));

        // The full read's rows, then the same sixteen rows again and again.
        const QByteArray full = fixture(QStringLiteral("read-full.txt"));
        // 16 rows of 38 bytes are 608 bytes. The block begins with the newline before "0000", so
        // repeated blocks join without a gap.
        const QByteArray rows = full.mid(full.indexOf("\n0000 "), 16 * 38);
        QVERIFY(output.startsWith(full.left(full.indexOf("\n\nOperation"))));
        const qsizetype firstRows = output.indexOf("\n0000 ");
        // Compares at 33, 641, 1249 and so on, in steps of 608. An incomplete block at the end is
        // left out, since reading can stop in the middle of a row. A failure reports the offset.
        for (qsizetype at = firstRows; at + rows.size() <= output.size(); at += rows.size())
            QVERIFY2(output.mid(at, rows.size()) == rows, qPrintable(QString::number(at)));
        QCOMPARE(readAll(m_state), stateBefore);
    }

    void delayBeforeOutput()
    {
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("PK2CMD_SIM_DELAY_MS"), QStringLiteral("400"));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(HALVORIX_SIM_PATH), {device, QStringLiteral("-GE0-7F")});
        // The 200 ms lie well inside the 400 ms delay, so any output by now means that the delay
        // was not kept.
        QVERIFY(!process.waitForReadyRead(200));
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.readAll(), fixture(QStringLiteral("read-full.txt")));
    }

    void logsArgumentWords()
    {
        const QString log = m_dir.filePath(QStringLiteral("calls.log"));
        // The log grows with each run, as the two expected lines show, so it has to start out
        // absent.
        QFile::remove(log);
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("PK2CMD_SIM_LOG"), log);
        run({device, QStringLiteral("-GE0-7F")}, env);
        run({device, QStringLiteral("-ME"), QStringLiteral("-F") + hexPath()}, env);
        // One line per run, with tabs between the words, so the space in the path can't be taken
        // for a separator. What the program run printed is not checked here.
        QCOMPARE(QString::fromUtf8(readAll(log)),
                 QStringLiteral("/PPIC16F883\t-GE0-7F\n/PPIC16F883\t-ME\t-F%1\n").arg(hexPath()));
    }

    void rejectsUnknownInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("other device") << QStringList{"/PPIC16F884", "-GE0-7F"} << QString() << 1;
        QTest::newRow("no device") << QStringList{"-GE0-7F"} << QString() << 1;
        // 0x7F is the last cell, so this range is too long by one.
        QTest::newRow("range past EEPROM") << QStringList{device, "-GE0-80"} << QString() << 1;
        // An unknown fault exits with 2, the bad device and range arguments above with 1.
        QTest::newRow("unknown fault") << QStringList{device, "-GE0-7F"} << "melted" << 2;
    }

    void rejectsUnknownInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, fault);
        QFETCH(int, exitCode);
        int code = 0;
        const QByteArray output = run(args, fault, &code);
        QCOMPARE(code, exitCode);
        QVERIFY(!output.contains("EEData Memory"));
        // The expected text contains the word "melted", so another row with a different fault
        // would need its own text here.
        if (!fault.isEmpty())
            QCOMPARE(output, QByteArray("pk2cmd-sim: unknown fault melted\n"));
    }
};

// Gives the tests an application object, which the event loop behind QTRY_VERIFY and the process
// signals needs, without requiring a display.
QTEST_GUILESS_MAIN(TestSimulator)
#include "test_simulator.moc"
