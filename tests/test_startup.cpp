// Start-up: the files it leaves, the write probe, the diagnostic views and quitting.
#include "support/AppHarness.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

class StartupTest : public QObject
{
    Q_OBJECT
private slots:
    void firstStartSeedsHistoryAndLeavesProbeText()
    {
        AppHarness h;
        h.start();
        // The prefix checked next is 42 characters long, so this size is what covers the remaining
        // 65 bytes of the seeded file.
        QCOMPARE(h.readHomeFile("halvorix.txt").size(), 107);
        QVERIFY(h.readHomeFile("halvorix.txt").startsWith("2011-01-01 00:00:00 +0000|100|100|Default|"));
        // The number differs between starts, so the probe text is matched by pattern: one to four
        // digits and nothing else after them.
        QVERIFY(QRegularExpression("^First test # \\d{1,4}$").match(QString::fromUtf8(h.readHomeFile("halvorix.hex"))).hasMatch());
        QCOMPARE(h.controller->tabMain.indexOfSelectedTabViewItem(), 1);
        QCOMPARE(h.controller->session().files().hexFile, h.homeFile("halvorix.hex"));
        QCOMPARE(h.controller->session().files().historyFile, h.homeFile("halvorix.txt"));
        // A successful probe is silent: no alert and no quit request, the reverse of what a failed
        // one leaves.
        QVERIFY(h.alerts.asked.isEmpty());
        QCOMPARE(h.quitRequests, 0);
    }

    void everyStartReplacesTheHexFile()
    {
        AppHarness h;
        // Written before start() so that the probe meets an existing file. Had start-up kept or
        // appended to it, the text would still begin with the colon of this record.
        h.writeHomeFile("halvorix.hex", ":1042000000007800000078000000780000007800CE");
        h.start();
        QVERIFY(h.readHomeFile("halvorix.hex").startsWith("First test # "));
    }

    void unwritableHexFileEndsStartUpWithErrorAndQuits()
    {
        AppHarness h;
        // Opening a folder for writing fails whatever the user's permissions are, so the test
        // behaves the same for an administrator account.
        QVERIFY(QDir(h.home.path()).mkdir("halvorix.hex")); // a folder where the file belongs
        h.start();
        QCOMPARE(h.alerts.asked.size(), 1);
        QCOMPARE(h.alerts.asked[0].title, QStringLiteral("Error"));
        // The alert carries both the path and the text that could not be written. The folder part
        // is left open because the home folder's location varies, and the parentheses and the dot
        // are escaped to match literally.
        QVERIFY(QRegularExpression("^Failed opening the app, loading\\(0\\): loading from file .*/halvorix\\.hex\n"
                                   "First test # \\d{1,4}\n$")
                    .match(h.alerts.asked[0].message).hasMatch());
        QCOMPARE(h.quitRequests, 1);
        QCOMPARE(h.controller->tabMain.indexOfSelectedTabViewItem(), 0); // the start page was never selected
    }

    // The levels add up: 1 turns on the system log, 2 adds the log view and 3 adds the output view
    // while keeping the other two.
    void diagnosticLevels_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("toSystemLog");
        QTest::addColumn<bool>("logViewShown");
        QTest::addColumn<bool>("outputViewShown");
        QTest::newRow("silent") << 0 << false << false << false;
        QTest::newRow("system log") << 1 << true << false << false;
        QTest::newRow("log view") << 2 << true << true << false;
        QTest::newRow("verbose") << 3 << true << true << true;
    }
    void diagnosticLevels()
    {
        QFETCH(int, level);
        QFETCH(bool, toSystemLog);
        QFETCH(bool, logViewShown);
        QFETCH(bool, outputViewShown);
        AppHarness h;
        // Set before start(), since the probe line checked below is logged during start-up and
        // would otherwise be routed by the default level.
        h.controller->setDiagnosticLevels({level, 0});
        h.start();
        // The views' form is built only when a level shows one of them.
        QCOMPARE(h.window->findChild<QWidget *>(QStringLiteral("txtLog")) != nullptr, logViewShown);
        QCOMPARE(!h.controller->feedback().txtLog.isHidden(), logViewShown);
        QCOMPARE(!h.controller->feedback().txtLogScroll.isHidden(), logViewShown);
        QCOMPARE(!h.controller->feedback().resultsTextField.isHidden(), outputViewShown);
        QCOMPARE(!h.controller->feedback().resultsTextScroll.isHidden(), outputViewShown);
        const QString probeLine = "Loading(0): loading from file " + h.homeFile("halvorix.hex") + "\n";
        // The system log is a list, so this needs one entry equal to the whole line, newline
        // included. The log view holds one running text, so there a substring is enough.
        QCOMPARE(h.systemLogLines.contains(probeLine), toSystemLog);
        QCOMPARE(h.controller->feedback().txtLog.string().contains(probeLine), logViewShown);
        // Of the four rows only level 3 passes this limit; level 2 shows the log view but not this
        // line.
        QCOMPARE(h.systemLogLines.contains("App(0): Timer staritng\n"), level > 2);

        // Start-up has already logged lines at levels 1 to 3. They are dropped so that the next
        // comparison can demand exactly one entry, or none at level 0.
        h.systemLogLines.clear();
        // The percent signs must come out unchanged, which shows that the message is handled as
        // plain text and not as a format string with absent arguments.
        h.controller->logIT("100% sure %d %@\n");
        QCOMPARE(h.systemLogLines, toSystemLog ? QStringList{"100% sure %d %@\n"} : QStringList{});
    }

    void restrictedEditorLocksFaultTimeAndHidesButtons()
    {
        AppHarness h;
        h.start();
        QVERIFY(!h.field("txtFT").isEditable());
        QVERIFY(!h.field("txtFT").isSelectable());
        QVERIFY(!h.field("txtFT").isBezeled());
        QVERIFY(h.button("btnEditFC").isHidden());
        QVERIFY(h.controller->history().btnRestore.isHidden());
    }

    // Only the start page is built before the first frame; the other pages' controls are made
    // when the page is first shown, each with its object name and accessible name.
    void pagesAreBuiltWhenFirstShown_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("outlets");
        // The number is the tab index to select. Index 1 has no row because the start page is
        // already selected after start().
        QTest::newRow("device") << 0
                                << QStringList{"txtSerial",  "txtVer",     "txtAmpName", "btnEditAmpName", "txtNotes",
                                               "cbTubeType1", "txtBCAP1",  "txtBCAP4",   "btnIndBCAP",     "txtBCI1",
                                               "btnIndBCI",  "txtFC1",     "txtFC2",     "btnEditFC",      "txtFT",
                                               "txtAT",      "txtTotal",   "txtAudio",   "txtIdle",        "txtT1",
                                               "txtT4",      "btnResetTSH", "btnResetDWA", "btnResetF1",  "btnRefresh",
                                               "btnHistory", "btnDisconnect", "btnSave"};
        QTest::newRow("history") << 2
                                 << QStringList{"cbDeviceID", "btnFilter", "tableView",
                                                "btnBack",    "btnRefresh2", "btnRestore"};
    }

    void pagesAreBuiltWhenFirstShown()
    {
        QFETCH(int, page);
        QFETCH(QStringList, outlets);
        AppHarness h;
        // Under the default restrictions btnEditFC and btnRestore are hidden, and the visibility
        // check below would fail for them.
        h.controller->setRestrictions(Restrictions::none()); // every control shown
        h.start();
        // Waiting for the window and then draining the event queue gives any delayed page building
        // a chance to run, so the absence check means more than "not built yet".
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        QCoreApplication::processEvents();
        for (const QString &name : outlets)
            QVERIFY2(!h.window->findChild<QWidget *>(name), qPrintable(name + " exists before its page is shown"));
        // No events are processed between this call and the lookups, so the page must be built and
        // shown before the call returns.
        h.controller->tabMain.selectTabViewItemAtIndex(page);
        for (const QString &name : outlets) {
            const QWidget *outlet = h.window->findChild<QWidget *>(name);
            QVERIFY2(outlet, qPrintable(name + " missing once its page is shown"));
            // isVisible() is true only when every ancestor is visible as well, so this also proves
            // that the page itself is on top.
            QVERIFY2(outlet->isVisible(), qPrintable(name + " not shown with its page"));
            QVERIFY2(!outlet->accessibleName().isEmpty(), qPrintable(name + " has no accessible name"));
        }
    }

    // The busy indicator is hidden until a run has lasted a while: it is made, with its named
    // controls, for the first run rather than before the first frame.
    void busyIndicatorIsMadeForTheFirstRun()
    {
        AppHarness h;
        h.start();
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        QCoreApplication::processEvents();
        const QStringList parts{"busyIndicator", "lblBusyStep", "barBusy", "btnStop", "lblBusyNote"};
        for (const QString &name : parts)
            QVERIFY2(!h.window->findChild<QWidget *>(name), qPrintable(name + " exists before any run"));
        // Connecting performs a module read, which is the first run. It has ended by the time the
        // call returns, so what follows looks at the indicator after use.
        QVERIFY(h.connectModule());
        for (const QString &name : parts) {
            const QWidget *part = h.window->findChild<QWidget *>(name);
            QVERIFY2(part, qPrintable(name + " missing after a run"));
            // The outer busyIndicator widget is exempt from the name check; the label, bar, button
            // and note inside it are not.
            QVERIFY2(name == QLatin1String("busyIndicator") || !part->accessibleName().isEmpty(),
                     qPrintable(name + " has no accessible name"));
        }
        QVERIFY(h.window->findChild<QWidget *>(QStringLiteral("busyIndicator"))->isHidden()); // the read is over
    }

    void closingTheWindowQuits()
    {
        AppHarness h;
        h.start();
        // The harness counts the quit request, which lets the test go on after the close and check
        // that it was made exactly once.
        QVERIFY(h.window->close());
        QCOMPARE(h.quitRequests, 1);
    }
};

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
