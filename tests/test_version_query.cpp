// The programmer's version query as the start page and the programmer setting run it: against
// the simulator with its faults, paths that cannot be run, a program that is no programmer, and
// one that does not answer in time.
#include "programmer/ProgrammerQueue.h"
#include "programmer/VersionQuery.h"
#include "support/SessionHarness.h"

#include <QSignalSpy>
#include <QtTest>

using programmer::ProgrammerCheck;
using Result = ProgrammerCheck::Result;
using namespace Qt::StringLiterals;

namespace {

ProgrammerCheck ask(const QString &path, int timeLimitMs = programmer::VersionQuery::kTimeLimitMs)
{
    ProgrammerQueue queue;
    programmer::VersionQuery query(queue);
    QSignalSpy answered(&query, &programmer::VersionQuery::answered);
    query.start(path, QStringLiteral("pick another"), timeLimitMs);
    // The answer never comes inside start(), so a caller can show "Checking" first.
    if (!answered.isEmpty())
        return {};
    if (!answered.wait(20'000))
        return {};
    return answered.first().first().value<ProgrammerCheck>();
}

} // namespace

class TestVersionQuery : public QObject
{
    Q_OBJECT

private slots:
    // Both hooks run around each data row, and cleanup() also runs after a failed check, so one
    // row's fault cannot leak into the next.
    void init() { SessionHarness::setFault({}); }
    void cleanup() { SessionHarness::setFault({}); }

    void answers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("timeLimitMs");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("onUsb");
        // Fragments that must each occur in the check's text; the rest of the wording is left
        // free.
        QTest::addColumn<QStringList>("says");
        const QString sim = QStringLiteral(HALVORIX_SIM_PATH);
        const int limit = programmer::VersionQuery::kTimeLimitMs;
        QTest::newRow("programmer on USB") << sim << "" << limit << int(Result::Found) << true
                                           << QStringList{"Programmer found: " + sim, "version 1.20.00", "firmware 2.32.00"};
        QTest::newRow("printed in pieces") << sim << "chunked" << limit << int(Result::Found) << true
                                           << QStringList{"Programmer found", "firmware 2.32.00"};
        // Result and onUsb are independent: the program answers, so it is Found, while onUsb stays
        // false.
        QTest::newRow("no PICkit 2 on USB") << sim << "no-programmer" << limit << int(Result::Found) << false
                                            << QStringList{"Programmer found", "no PICkit 2 on USB", "plug it in"};
        // "pick another" is the hint that ask() passes to start(), so these rows also show that it
        // reaches the text.
        QTest::newRow("missing") << "/nonexistent/pk2cmd" << "" << limit << int(Result::Missing) << false
                                 << QStringList{"No programmer at /nonexistent/pk2cmd", "pick another"};
        // An existing folder counts as NotExecutable, not as Missing.
        QTest::newRow("a folder") << "/etc" << "" << limit << int(Result::NotExecutable) << false
                                  << QStringList{"/etc cannot be run", "pick another"};
        // This program exits with success but prints nothing, so a clean exit alone does not count
        // as an answer.
        QTest::newRow("not a programmer") << "/bin/true" << "" << limit << int(Result::NoAnswer) << false
                                          << QStringList{"/bin/true does not answer", "-?V", "pick another"};
        // Both faults share NoAnswer with the row above; only the text tells a timeout apart. The
        // 300 ms limit keeps these rows short.
        for (const char *hang : {"hang", "ignore-term"})
            QTest::newRow(qPrintable(u"stops half-way: "_s + QLatin1StringView(hang)))
                << sim << hang << 300 << int(Result::NoAnswer) << false << QStringList{"did not answer its version query in time"};
    }
    void answers()
    {
        QFETCH(QString, path);
        QFETCH(QString, fault);
        QFETCH(int, timeLimitMs);
        QFETCH(int, result);
        QFETCH(bool, onUsb);
        QFETCH(QStringList, says);
        // Must come before ask(), which starts the program that the fault is meant for.
        SessionHarness::setFault(fault);
        const ProgrammerCheck check = ask(path, timeLimitMs);
        QCOMPARE(int(check.result), result);
        QCOMPARE(check.onUsb, onUsb);
        for (const QString &part : says)
            QVERIFY2(check.text.contains(part), qPrintable(check.text));
        // "Programmer found" only when the version query answered.
        QCOMPARE(check.text.startsWith(u"Programmer found"), check.found());
    }

    void judgesTheAnswerText_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("firmware");
        // The expected values hold neither the padding after the colon nor the carriage return.
        QTest::newRow("line ends with carriage returns")
            << "Executable Version:    1.20.00\r\nOS Firmware Version:   2.32.00\r\n" << "1.20.00" << "2.32.00";
        // The label counts only at the start of a line, so the result is 1.21.00 and not 9. The
        // firmware line is absent and gives an empty string.
        QTest::newRow("labels elsewhere in a line do not count")
            << "note: Executable Version: 9\nExecutable Version: 1.21.00\n" << "1.21.00" << "";
        QTest::newRow("nothing") << "" << "" << "";
    }
    void judgesTheAnswerText()
    {
        QFETCH(QString, output);
        QFETCH(QString, version);
        QFETCH(QString, firmware);
        const ProgrammerCheck check = programmer::judgeVersionAnswer(QStringLiteral("/p"), output, true, QStringLiteral("x"));
        QCOMPARE(check.version, version);
        QCOMPARE(check.firmware, firmware);
        // Found depends on the version alone: the second row has no firmware and still counts,
        // while empty output does not.
        QCOMPARE(check.found(), !version.isEmpty());
    }
};

// No GUI application is created, so no display is needed, yet the event loop that wait() relies on
// is there.
QTEST_GUILESS_MAIN(TestVersionQuery)
#include "test_version_query.moc"
