// The program's options: what ends the program at once and with which status, what is left to
// Qt, and which simulator --simulate picks.
#include "app/CommandLine.h"
#include "programmer/Simulator.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks how an argument list becomes a CommandLine, and how a simulator program is looked for
// beside a given folder. The two slots ending in _data fill tables whose rows Qt Test feeds one at
// a time to the slot of the same name without the ending. The last slot ties the search to
// HALVORIX_PK2CMD, an environment variable of the whole process, so its steps build on what the
// step before left there.
class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode"); // -1: the program goes on to open its window
        QTest::addColumn<bool>("simulate");
        QTest::addColumn<bool>("textIsError");
        QTest::addColumn<QString>("textStart");
        QTest::newRow("none") << QStringList{} << -1 << false << false << QString();
        QTest::newRow("--simulate") << QStringList{"--simulate"} << -1 << true << false << QString();
        // Three spellings at once: value as the next word, value after an equals sign, and no
        // value. Were "offscreen" not taken as the value of -platform, it would count as an
        // argument and give status 2, as module.hex does below.
        QTest::newRow("Qt's own options") << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse"}
                                          << -1 << false << false << QString();
        QTest::newRow("--help") << QStringList{"--help"} << 0 << false << false << "Usage: ";
        // The flag is still reported when help ends the program, so both results must be filled
        // in.
        QTest::newRow("-h with --simulate") << QStringList{"--simulate", "-h"} << 0 << true << false << "Usage: ";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << false << false << "halvorix " HALVORIX_VERSION "\n";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << false << false << "halvorix " HALVORIX_VERSION "\n";
        QTest::newRow("unknown option") << QStringList{"--simulated"} << 2 << false << true
                                        << "halvorix: Unknown option 'simulated'.";
        // Read letter by letter this would be -h and -v, with status 0; it is one unknown name
        // instead.
        QTest::newRow("letters are not clustered") << QStringList{"-hv"} << 2 << false << true
                                                   << "halvorix: Unknown option 'hv'.";
        QTest::newRow("argument") << QStringList{"module.hex"} << 2 << false << true
                                  << "halvorix: unexpected argument 'module.hex'.";
        QTest::newRow("value left out") << QStringList{"-platform"} << 2 << false << true << "halvorix: ";
    }
    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(bool, simulate);
        QFETCH(bool, textIsError);
        QFETCH(QString, textStart);

        const CommandLine parsed = parseCommandLine(QStringList{"halvorix"} + arguments);
        // A missing status becomes the table's -1, which keeps "go on" apart from the 0 of --help.
        QCOMPARE(parsed.exitCode.value_or(-1), exitCode);
        QCOMPARE(parsed.simulate, simulate);
        QCOMPARE(parsed.textIsError, textIsError);
        QVERIFY2(parsed.text.startsWith(textStart), qPrintable(parsed.text));
        // Help, and the usage after a mistake, list the options and none of Qt's.
        if (parsed.text.contains("Usage: ")) {
            QVERIFY(parsed.text.contains("--simulate"));
            QVERIFY(parsed.text.contains("--version"));
            // section() with start 1 gives what follows the first "Options:", so the usage line
            // before it is not searched.
            QVERIFY(!parsed.text.section("Options:", 1).contains("platform"));
        }
    }

    void simulatorBeside_data()
    {
        QTest::addColumn<QStringList>("executables"); // made executable
        QTest::addColumn<QStringList>("plainFiles");  // not executable
        QTest::addColumn<QString>("expected");        // relative to the program's folder; empty: none
        const QString installed = "halvorix-pk2cmd-sim";
        const QString buildTree = "tools/pk2cmd-sim/pk2cmd-sim";
        QTest::newRow("installed") << QStringList{installed} << QStringList{} << installed;
        QTest::newRow("build tree") << QStringList{buildTree} << QStringList{} << buildTree;
        QTest::newRow("both: the installed one") << QStringList{buildTree, installed} << QStringList{} << installed;
        // A file without the execute bit is passed over and the search goes on to the second
        // place.
        QTest::newRow("installed not executable") << QStringList{buildTree} << QStringList{installed} << buildTree;
        QTest::newRow("none") << QStringList{} << QStringList{} << QString();
        // Folders normally carry the execute bit too, so a test of permissions alone would accept
        // this one.
        QTest::newRow("a folder of that name") << QStringList{} << QStringList{} << QString();
    }
    void simulatorBeside()
    {
        QFETCH(QStringList, executables);
        QFETCH(QStringList, plainFiles);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // Opening a file for writing does not create its folder, so the build tree rows need this
        // first.
        QDir(dir.path()).mkpath("tools/pk2cmd-sim");
        // Tied to the row's name: under another name the row would repeat "none".
        if (QString(QTest::currentDataTag()).startsWith("a folder"))
            QDir(dir.path()).mkpath("halvorix-pk2cmd-sim");
        for (const QString &name : executables + plainFiles) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            if (executables.contains(name))
                file.setPermissions(file.permissions() | QFile::ExeOwner);
        }
        QCOMPARE(programmer::simulatorBeside(dir.path()), expected.isEmpty() ? QString() : dir.filePath(expected));
    }

    void simulateSetsTheProgrammerOnlyWhenUnset()
    {
        QTemporaryDir dir;
        QFile sim(dir.filePath("halvorix-pk2cmd-sim"));
        QVERIFY(sim.open(QIODevice::WriteOnly));
        sim.setPermissions(sim.permissions() | QFile::ExeOwner);
        sim.close();

        qputenv("HALVORIX_PK2CMD", "/opt/programmer/pk2cmd");
        QVERIFY(useSimulatorBeside(dir.path()));
        QCOMPARE(qgetenv("HALVORIX_PK2CMD"), QByteArray("/opt/programmer/pk2cmd"));

        // The value from the first step would otherwise win again, and the simulator's path would
        // never be set.
        qunsetenv("HALVORIX_PK2CMD");
        QVERIFY(useSimulatorBeside(dir.path()));
        QCOMPARE(qEnvironmentVariable("HALVORIX_PK2CMD"), sim.fileName());

        // The call above set the variable itself, so it is cleared again before the folder without
        // a simulator is tried.
        qunsetenv("HALVORIX_PK2CMD");
        QTemporaryDir empty;
        QVERIFY(!useSimulatorBeside(empty.path()));
        QVERIFY(qEnvironmentVariableIsEmpty("HALVORIX_PK2CMD"));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
