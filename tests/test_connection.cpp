// Programmer runs from the window: command lines, judging the output, the run toggle.
#include "support/AppHarness.h"

#include "eeprom/HexWriter.h"
#include "ui/Alerts.h"

#include <QDir>
#include <QtTest>

namespace {

// Starts programmer runs through link() and checks the command lines, the output view and the
// state left behind. A request starts a run, or stops the one findRunning() reports; waitForRun()
// lets it end, and feedback() then holds the output and the verdict. Each test has its own
// AppHarness, but HOME, the simulator's delay and the programmer's path are environment variables,
// set before the call that depends on them. The helper here loads the output text a run is
// expected to show.
QString fixture(const char *name)
{
    QFile file(QStringLiteral(HALVORIX_FIXTURES_DIR "/pk2cmd/") + name);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

class ConnectionTest : public QObject
{
    Q_OBJECT
private slots:
    void commandLinesAreWordsOfTheirOwn()
    {
        AppHarness h;
        const QString spaced = h.home.filePath("home with blanks");
        QDir().mkpath(spaced);
        qputenv("HOME", spaced.toUtf8());
        h.start();
        HalvorixAppDelegate &c = *h.controller;
        QVERIFY(h.connectModule());
        c.link().after67(nullptr);
        QVERIFY(h.waitForRun());
        c.link().sleuth2(nullptr);
        QVERIFY(h.waitForRun());
        const QString chosen = spaced + "/module copy.hex";
        h.writeHomeFile("home with blanks/module copy.hex", eeprom::hexText(c.session().knowledge().image()).toUtf8());
        QVERIFY(c.safeguards().programHexFile(chosen)); // the write's own question answered: Write
        QVERIFY(h.waitForRun());
        const QString hex = spaced + "/halvorix.hex";
        QCOMPARE(h.programmerCalls().mid(0, 4), (QList<QStringList>{{"/PPIC16F883", "-GE0-7F"},
                                                                    {"/PPIC16F883", "-GE67-7F"},
                                                                    {"/PPIC16F883", "-GF" + hex},
                                                                    {"/PPIC16F883", "-ME", "-F" + hex}}));
    }

    void outputViewHoldsExactlyTheLastRun()
    {
        AppHarness h;
        h.start();
        h.controller->link().after67(nullptr);
        QVERIFY(h.waitForRun());
        QCOMPARE(h.controller->feedback().resultsTextField.string(), fixture("read-67-7f.txt"));
        QVERIFY(h.connectModule());
        QCOMPARE(h.controller->feedback().resultsTextField.string(), fixture("read-full.txt"));
        QVERIFY(!h.controller->session().runs().isRunning());
    }

    // Read Addresses 0x67-0x7F on a connected module shows its cells in the output view and leaves
    // the status, the message, the fields and the session's image as they were.
    void aDiagnosticReadLeavesTheWindowConnected()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        HalvorixAppDelegate &c = *h.controller;
        const EepromImage image = c.session().knowledge().image();
        const QString bias = h.field("txtBCAP1").stringValue();
        c.link().after67(nullptr);
        QVERIFY(h.waitForRun());
        QCOMPARE(c.feedback().resultsTextField.string(), fixture("read-67-7f.txt"));
        QCOMPARE(c.feedback().txtStatus.stringValue(), QStringLiteral("Connected"));
        QCOMPARE(c.feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
        QCOMPARE(h.field("txtBCAP1").stringValue(), bias);
        QVERIFY(c.session().knowledge().image() == image);
        QVERIFY(h.button("btnSave").widget()->isEnabled());
    }

    void secondRequestStopsAHangingRun()
    {
        AppHarness h;
        h.start();
        AppHarness::setFault("hang");
        HalvorixAppDelegate &c = *h.controller;
        c.link().doConnect(nullptr);
        QVERIFY(c.session().runs().isRunning());
        QVERIFY(AppHarness::waitUntil([&] { return c.feedback().resultsTextField.string().contains("EEData Memory"); }));
        const int before = h.runsFinished;
        c.link().doConnect(nullptr); // stops the run, inside this call, and starts nothing
        QCOMPARE(h.runsFinished, before + 1);
        QVERIFY(!c.session().runs().isRunning());
        QVERIFY(fixture("read-full.txt").startsWith(c.feedback().resultsTextField.string()));
        QCOMPARE(h.programmerCalls().size(), 1);
        QTest::qWait(200);
        QCOMPARE(h.runsFinished, before + 1);
    }

    void disconnectLeavesARunGoing()
    {
        AppHarness h;
        h.start();
        qputenv("PK2CMD_SIM_DELAY_MS", "300");
        HalvorixAppDelegate &c = *h.controller;
        c.link().doConnect(nullptr);
        c.link().doDisconnect(nullptr);
        QCOMPARE(c.feedback().txtMessage.stringValue(), QStringLiteral("Disconnected"));
        QVERIFY(c.session().runs().isRunning());
        QVERIFY(h.waitForRun());
        qunsetenv("PK2CMD_SIM_DELAY_MS");
        QCOMPARE(c.tabMain.indexOfSelectedTabViewItem(), 0);
        QCOMPARE(c.feedback().txtStatus.stringValue(), QStringLiteral("Connected"));
    }

    void missingProgrammerIsSaidAndLaterRunsCanStart()
    {
        AppHarness h;
        h.start();
        qputenv("HALVORIX_PK2CMD", "/nonexistent/pk2cmd");
        HalvorixAppDelegate &c = *h.controller;
        c.link().doConnect(nullptr);
        QVERIFY(h.waitForRun());
        QVERIFY(!c.session().runs().isRunning());
        QVERIFY2(c.feedback().txtMessage.stringValue().startsWith("Could not start /nonexistent/pk2cmd: "),
                 qPrintable(c.feedback().txtMessage.stringValue()));
        qputenv("HALVORIX_PK2CMD", HALVORIX_SIM_PATH);
        QVERIFY(h.connectModule());
        QCOMPARE(c.feedback().txtStatus.stringValue(), QStringLiteral("Connected"));
    }

    void noReadStartsBehindAnOpenAlert()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        HalvorixAppDelegate &c = *h.controller;
        c.session().readBack().waitToReadBack();
        // The alert stays open longer than four ticks while its own event loop runs.
        h.alerts.whileOpen = [] { AppHarness::waitUntil([] { return false; }, 4500); };
        h.controller->alerts().show("Error", "a message that waits for the technician");
        QCOMPARE(c.session().readBack().countedTicks(), 0);
        QCOMPARE(h.programmerCalls().size(), 1);
        QVERIFY(!c.session().runs().isRunning());
    }

    // An action that shows an alert and then goes on finds the window as it left it: a run's
    // output and end wait until the alert is closed.
    void aRunsEndWaitsForAnOpenAlert()
    {
        AppHarness h;
        h.start();
        HalvorixAppDelegate &c = *h.controller;
        const int before = h.runsFinished;
        c.link().sleuth(nullptr);
        int endedWhileOpen = -1;
        QString outputWhileOpen;
        h.alerts.whileOpen = [&] {
            AppHarness::waitUntil([] { return false; }, 1500); // far longer than the read takes
            endedWhileOpen = h.runsFinished - before;
            outputWhileOpen = c.feedback().resultsTextField.string();
        };
        h.controller->alerts().show("Halvorix", "a message that waits for the technician");
        QCOMPARE(endedWhileOpen, 0);
        QCOMPARE(outputWhileOpen, QString());
        QVERIFY(c.session().runs().isRunning());
        QVERIFY(AppHarness::waitUntil([&] { return h.runsFinished > before; }, 5000));
        QCOMPARE(c.feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
    }

    void verboseSleuthLogsRunningState()
    {
        AppHarness h;
        h.controller->setDiagnosticLevels({3, 0});
        h.start();
        // The hanging run is still there at the second sleuth() call, so the two calls take the
        // two branches and log one line each.
        AppHarness::setFault("hang");
        h.controller->link().sleuth(nullptr);
        h.controller->link().sleuth(nullptr);
        QVERIFY(h.systemLogLines.contains("sleuth(1): In sleuth, not found running \n"));
        QVERIFY(h.systemLogLines.contains("sleuth(1): In sleuth, found running. \n"));
    }
};

QTEST_MAIN(ConnectionTest)
#include "test_connection.moc"
