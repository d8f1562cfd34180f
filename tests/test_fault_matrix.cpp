// Every fault the programmer can show, against connect, save, a counter reset and a restore,
// end to end in the real window: what the window shows afterwards, that it kept running, that
// each run was judged once, and what the module, the hex file and the history file hold.
#include "support/AppHarness.h"

#include <QElapsedTimer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

enum class Operation { Connect, Save, Reset, Restore };

const QString kUnchanged = QStringLiteral("(unchanged)");
const QString kConnected = QStringLiteral("Connected");
const QString kDisconnected = QStringLiteral("Disconnected");
const QString kShort =
    QStringLiteral("Output short or an error occured, please try unplugging and re-opening software");
const QString kNoData = QStringLiteral("No actual data received, make sure you connect the halvorix module");
const QString kMissing = QStringLiteral("missing"); // HALVORIX_PK2CMD names no file

// What the window shows once the operation has settled. A message ending in "*" is a prefix.
struct Outcome {
    int page;
    QString status;
    QString message;
    bool enabled;
    int runs;           // programmer runs the operation made, launch failures included
    bool moduleChanged; // the module holds what was sent
};

// One fault, what a connect from the start page ends with, and what an update (save, reset,
// restore) from the connected window ends with. Updates always write the hex file and a record.
struct FaultRow {
    const char *fault;
    Outcome connect;
    Outcome update;
    bool secondConnect; // the read never ends by itself: the technician clicks Connect again
    int stopGraceMs;    // the window pauses this long while a run that ignores SIGTERM is stopped
};

const FaultRow kFaults[] = {
    {"", {0, "Connected", "Connected", true, 1, false}, {0, "Connected", "Connected", true, 2, true}, false, 0},
    {"missing", {1, "(unchanged)", "Could not start /nonexistent/pk2cmd*", true, 1, false},
     {0, "Connected", "Could not start /nonexistent/pk2cmd*", true, 1, false}, false, 0},
    {"no-programmer", {1, "(unchanged)", "Could not read the module: No PICkit 2 found.", false, 1, false},
     {0, "Connected", "Update failed: No PICkit 2 found.", true, 1, false}, false, 0},
    {"unplugged", {1, "Disconnected", kNoData, false, 1, false},
     {0, "Connected", "Update failed: EEData Memory Errors", true, 1, false}, false, 0},
    {"vdd-error", {1, "(unchanged)", "Could not read the module: VDD Error detected. Check target for proper connectivity.", false, 1, false},
     {0, "Connected", "Update failed: VDD Error detected. Check target for proper connectivity.", true, 1, false},
     false, 0},
    {"read-error", {1, "(unchanged)", "Could not read the module: Read Error", false, 1, false},
     {0, "Connected", "Update failed: Read Error", true, 1, false}, false, 0},
    {"verify-failure", {0, "Connected", "Connected", true, 1, false},
     {0, "Connected", "Update failed: EEData Memory Errors", true, 1, false}, false, 0},
    // Programming works; the re-read is cut short, the window says so and gives the controls back.
    {"short", {1, "Disconnected", kShort, true, 1, false},
     {0, "Disconnected", kShort, true, 2, true}, false, 0},
    {"garbage", {1, "(unchanged)", "Could not read the module: the programmer printed something unreadable", false, 1, false},
     {0, "Connected", "Update failed: *", true, 1, false}, false, 0},
    {"chunked", {0, "Connected", "Connected", true, 1, false}, {0, "Connected", "Connected", true, 2, true}, false, 0},
    // A hanging write is stopped at the write's time limit (short here): the refresh timer
    // never cuts a programming run.
    {"hang", {1, "Disconnected", kShort, true, 1, false},
     {0, "Connected", "Update failed: the programmer gave no result", true, 1, false}, true, 0},
    {"ignore-term", {1, "Disconnected", kShort, true, 1, false},
     {0, "Connected", "Update failed: the programmer gave no result", true, 1, false}, true, 2000},
};

const std::pair<Operation, const char *> kOperations[] = {
    {Operation::Connect, "connect"},
    {Operation::Save, "save"},
    {Operation::Reset, "reset TSH"},
    {Operation::Restore, "restore"},
};

bool isUpdatingText(const QString &message)
{
    return message == QStringLiteral("Updating Device") || message == QStringLiteral("Restoring Device")
           || message == QStringLiteral("Device Updated");
}

void compareMessage(const QString &actual, const QString &expected, const QString &before)
{
    if (expected == kUnchanged)
        QCOMPARE(actual, before);
    else if (expected.endsWith(u'*'))
        QVERIFY2(actual.startsWith(expected.chopped(1)), qPrintable(actual));
    else
        QCOMPARE(actual, expected);
}

int historyLines(const AppHarness &h)
{
    return int(h.readHomeFile(QStringLiteral("halvorix.txt")).count('\n'));
}

// A history record whose settings differ from the factory module's in every group.
const QByteArray kRestoredRecord =
    "2020-02-03 04:05:06 +0000|12345|3|Bench amp|old|40|40|40|40|20|20|20|20|12|150|3|60|0|0|0|0|0|0|0\n";

// Counts the ticks of a 50 ms timer and the longest time between two of them.
struct Heartbeat {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    int ticks = 0;
    Heartbeat()
    {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longestGap = std::max(longestGap, now - last);
            last = now;
            ++ticks;
        });
        clock.start();
        timer.start();
    }
    // Stops counting; the time since the last tick counts as a gap too.
    void stop()
    {
        timer.stop();
        longestGap = std::max(longestGap, clock.elapsed() - last);
    }
};

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Outcome)

class FaultMatrixTest : public QObject
{
    Q_OBJECT

private slots:
    void faultAgainstOperation_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("secondConnect");
        QTest::addColumn<int>("stopGraceMs");
        for (const FaultRow &row : kFaults) {
            for (const auto &[operation, name] : kOperations) {
                const QString fault = QString::fromLatin1(row.fault);
                const QString label = QStringLiteral("%1 / %2").arg(fault.isEmpty() ? QStringLiteral("healthy") : fault,
                                                                    QString::fromLatin1(name));
                const bool isConnect = operation == Operation::Connect;
                QTest::newRow(qPrintable(label)) << operation << fault << (isConnect ? row.connect : row.update)
                                                 << (isConnect && row.secondConnect) << row.stopGraceMs;
            }
        }
    }

    void faultAgainstOperation()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, fault);
        QFETCH(Outcome, outcome);
        QFETCH(bool, secondConnect);
        QFETCH(int, stopGraceMs);

        AppHarness h;
        h.start();
        h.controller->setRestrictions(Restrictions::none()); // any bias passes without tube types
        HalvorixAppDelegate &c = *h.controller;
        const bool isConnect = operation == Operation::Connect;
        if (!isConnect) {
            QVERIFY(h.connectModule());
            QCOMPARE(c.feedback().txtMessage.stringValue(), kConnected);
        }
        if (operation == Operation::Restore) {
            h.writeHomeFile(QStringLiteral("halvorix.txt"), kRestoredRecord + h.readHomeFile(QStringLiteral("halvorix.txt")));
            c.history().loadFromRecord(0);
            c.history().tableView.selectRow(0);
        }
        const QByteArray moduleBefore = h.moduleBytes();
        const QByteArray hexBefore = h.readHomeFile(QStringLiteral("halvorix.hex"));
        const int recordsBefore = historyLines(h);
        const int callsBefore = int(h.programmerCalls().size());
        const int finishedBefore = h.runsFinished;
        const QString statusBefore = c.feedback().txtStatus.stringValue();
        const QString messageBefore = c.feedback().txtMessage.stringValue();

        if (fault == kMissing)
            qputenv("HALVORIX_PK2CMD", "/nonexistent/pk2cmd");
        else
            AppHarness::setFault(fault);

        c.session().runLimits().writeMs = 8000;
        Heartbeat heartbeat;
        QByteArray sentImage;
        switch (operation) {
        case Operation::Connect:
            h.window->ui.sleuthButton->click();
            break;
        case Operation::Save:
            h.field("txtBCAP1").setStringValue(QStringLiteral("40"));
            c.device().doSave(h.button("btnSave").widget());
            break;
        case Operation::Reset:
            c.device().resetCounter(eeprom::Counter::TSH);
            break;
        case Operation::Restore:
            c.history().doRestore(c.history().btnRestore.widget());
            break;
        }
        if (!isConnect) {
            // Until the re-read, the image is what was sent.
            sentImage = c.writes().load2string(1).toUtf8();
            // A reset and a restore ask before they write.
            QVERIFY(h.alerts.messages().size() <= (operation == Operation::Reset || operation == Operation::Restore ? 1 : 0));
        }

        if (secondConnect) {
            // The read goes on and the window keeps running; Connect again stops it.
            QVERIFY(!AppHarness::waitUntil([&] { return h.runsFinished > finishedBefore; }, 1500));
            QVERIFY(c.session().runs().isRunning());
            h.window->ui.sleuthButton->click();
        }
        // Settled: every run judged and no updating text left for the refresh timer to count.
        const bool settled = AppHarness::waitUntil([&] {
            return !c.session().runs().isRunning() && !isUpdatingText(c.feedback().txtMessage.stringValue())
                   && h.runsFinished - finishedBefore == outcome.runs;
        }, 25000);
        heartbeat.stop();
        qputenv("HALVORIX_PK2CMD", HALVORIX_SIM_PATH);
        AppHarness::setFault({});
        QVERIFY2(settled, qPrintable(QStringLiteral("message '%1', runs judged %2")
                                         .arg(c.feedback().txtMessage.stringValue())
                                         .arg(h.runsFinished - finishedBefore)));

        // The window.
        QCOMPARE(h.window->ui.tabMain->currentIndex(), outcome.page);
        compareMessage(c.feedback().txtStatus.stringValue(), outcome.status, statusBefore);
        compareMessage(c.feedback().txtMessage.stringValue(), outcome.message, messageBefore);
        for (Control *action : {static_cast<Control *>(&h.button("btnSave")), static_cast<Control *>(&h.button("btnRefresh")),
                                static_cast<Control *>(&h.button("btnDisconnect")), static_cast<Control *>(&h.field("txtBCAP1"))})
            QCOMPARE(action->widget()->isEnabled(), outcome.enabled);
        QVERIFY(c.link().sleuthButton.widget()->isEnabled());

        // Responsive throughout: only the update's pause and a forced stop hold the loop.
        const qint64 freeRunningMs = heartbeat.clock.elapsed() - 1000 - stopGraceMs;
        QVERIFY2(heartbeat.ticks >= freeRunningMs / 200, qPrintable(QString::number(heartbeat.ticks)));
        // The update's half-second pause is the longest planned block; the margin absorbs a loaded or
        // sanitizer-instrumented machine while still catching a window that hangs.
        constexpr qint64 kLongestExpectedBlockMs = 2500;
        QVERIFY2(heartbeat.longestGap < kLongestExpectedBlockMs + stopGraceMs,
                 qPrintable(QString::number(heartbeat.longestGap)));

        // Each run judged exactly once: the simulator logs the runs it made, a launch failure none.
        const int launchFailures = fault == kMissing ? 1 : 0;
        const int runsMade = int(h.programmerCalls().size()) - callsBefore + launchFailures;
        QCOMPARE(runsMade, outcome.runs);
        QCOMPARE(h.runsFinished - finishedBefore, runsMade);

        // The module, the hex file and the history file.
        const QByteArray moduleAfter = h.moduleBytes();
        QCOMPARE(moduleAfter != moduleBefore, outcome.moduleChanged);
        if (operation == Operation::Reset && outcome.moduleChanged)
            QCOMPARE(moduleAfter.mid(0x38, 4), QByteArray(4, '\0')); // total service hours
        if (operation == Operation::Restore && outcome.moduleChanged)
            QCOMPARE(quint8(moduleAfter[1]), quint8(40 * 4)); // bias 40 mA on tube 1, low byte
        if (isConnect) {
            QCOMPARE(h.readHomeFile(QStringLiteral("halvorix.hex")), hexBefore);
            QCOMPARE(historyLines(h), recordsBefore);
        } else {
            QCOMPARE(h.readHomeFile(QStringLiteral("halvorix.hex")), sentImage);
            QCOMPARE(historyLines(h), recordsBefore + 1);
        }
    }
};

QTEST_MAIN(FaultMatrixTest)
#include "test_fault_matrix.moc"
