// Judging a finished programmer run from its command and output alone, without a window.
#include "programmer/RunJudgement.h"

#include <QFile>
#include <QtTest>

using programmer::Command;
using programmer::RunVerdict;

namespace {
// The folder is a string literal set by the build, so it joins "/pk2cmd/" at compile time and only
// the name is added at run time.
QString fixture(const char *name)
{
    QFile file(QStringLiteral(HALVORIX_FIXTURES_DIR "/pk2cmd/") + name);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}
} // namespace

// Lets Command travel through addColumn() and QFETCH. The macro has to stand at global scope and
// before the first use of the type there.
Q_DECLARE_METATYPE(Command)

class RunJudgementTest : public QObject
{
    Q_OBJECT
private slots:
    void eachRunIsJudgedByItsOutput_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("failedToStart");
        // The verdict's kind is passed as an int, so that enum needs no metatype declaration.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says");
        const QString full = fixture("read-full.txt");
        QTest::newRow("full read") << Command::ReadAll << full << false << int(RunVerdict::Dump) << "";
        // Dropping 20 characters puts the header first and the newline moves it to index 1. Padded
        // to 630, the text is 631 long: the shortest that still counts as a dump.
        QTest::newRow("header at 1, 631 characters") << Command::ReadAll << "\n" + full.mid(20).leftJustified(630, u' ')
                                                     << false << int(RunVerdict::Dump) << "";
        // One character less than the row above and the same output is Short: the header is found
        // but the dump is incomplete.
        QTest::newRow("630 characters") << Command::ReadAll << full.left(630) << false << int(RunVerdict::Short) << "";
        // The padding makes this long enough, so only the header's position decides: at index 0 it
        // is not accepted as a dump.
        QTest::newRow("header at 0") << Command::ReadAll << full.mid(20) + QString(100, u' ') << false
                                     << int(RunVerdict::NoDump) << "";
        QTest::newRow("no programmer") << Command::ReadAll << fixture("no-programmer.txt") << false
                                       << int(RunVerdict::NoDump) << "No PICkit 2 found.";
        // U+FFFD is what decoding puts in place of invalid bytes. A line containing it is not
        // quoted; a fixed sentence takes its place.
        QTest::newRow("unreadable output") << Command::ReadAll << QStringLiteral(u"\uFFFD\uFFFDx\n") << false
                                           << int(RunVerdict::NoDump) << "the programmer printed something unreadable";
        QTest::newRow("programmed") << Command::ProgramHexFile << fixture("program-ok.txt") << false
                                    << int(RunVerdict::Programmed) << "";
        // A failed verify prints a dump header too: a write is judged by its success line.
        QTest::newRow("verify failed") << Command::ProgramHexFile << fixture("program-verify-failed.txt") << false
                                       << int(RunVerdict::ProgrammingFailed) << "EEData Memory Errors";
        // The flag decides here, and the line is reported without its newline.
        QTest::newRow("could not start") << Command::ReadAll << "Could not start /x: no such file\n" << true
                                         << int(RunVerdict::CouldNotStart) << "Could not start /x: no such file";
    }
    void eachRunIsJudgedByItsOutput()
    {
        QFETCH(Command, command);
        QFETCH(QString, output);
        QFETCH(bool, failedToStart);
        QFETCH(int, kind);
        QFETCH(QString, says);
        const RunVerdict verdict = programmer::judgeRun({command, output, failedToStart, false});
        QCOMPARE(int(verdict.kind), kind);
        // An empty "says" means the row makes no claim about the line, not that the line has to be
        // empty.
        if (!says.isEmpty())
            QCOMPARE(verdict.programmerLine, says);
    }

    // What a stopped run is said to have printed: the programmer's own line, never the dump.
    void programmerSaysOnlyItsOwnWords_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("says");
        const QString full = fixture("read-full.txt");
        // 200 characters end amid the data and 35 just after the header. Both must give the fixed
        // sentence, so no piece of the dump is quoted.
        QTest::newRow("cut off inside the dump") << full.left(200) << "the programmer had printed part of the dump";
        QTest::newRow("cut off after the header") << full.left(35) << "the programmer had printed part of the dump";
        // A readable error line wins over the dump before it.
        QTest::newRow("an error after a dump's start") << full.left(200) + "\nRead Error\n" << "Read Error";
        QTest::newRow("nothing") << "" << "the programmer gave no result";
    }
    void programmerSaysOnlyItsOwnWords()
    {
        QFETCH(QString, output);
        QFETCH(QString, says);
        QCOMPARE(programmer::programmerSays(output), says);
    }

    void commandLinesKeepTheFileInOneWord()
    {
        // The space in the folder name is the point: the arguments are a list, so the path needs
        // no quotes and must stay in the same element as its switch.
        const QString hex = QStringLiteral("/home/a b/halvorix.hex");
        QCOMPARE(programmer::argumentsFor(Command::ReadAll), (QStringList{"/PPIC16F883", "-GE0-7F"}));
        // Differs from the full read only in where the range starts: 67 instead of 0, both ending
        // at 7F.
        QCOMPARE(programmer::argumentsFor(Command::ReadCounters), (QStringList{"/PPIC16F883", "-GE67-7F"}));
        QCOMPARE(programmer::argumentsFor(Command::ReadToHexFile, hex), (QStringList{"/PPIC16F883", "-GF" + hex}));
        // Programming takes an extra "-ME" before the file, and the comparison fixes the order as
        // well as the words.
        QCOMPARE(programmer::argumentsFor(Command::ProgramHexFile, hex),
                 (QStringList{"/PPIC16F883", "-ME", "-F" + hex}));
    }
};

// No application object is created: judging works on strings alone and needs neither an event loop
// nor a window.
QTEST_APPLESS_MAIN(RunJudgementTest)
#include "test_run_judgement.moc"
