// Saving settings end to end against the simulated programmer: the module is programmed, the
// history file gains the record, the refresh timer reads the module back; and the paths on
// which nothing may be programmed.
#include "support/AppHarness.h"

#include "eeprom/EepromImage.h"
#include "eeprom/HexWriter.h"
#include "history/HistoryFile.h"
#include "history/HistoryRecord.h"
#include "session/ModuleWrite.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Drives the running program against its simulated programmer and judges a save by what it leaves
// behind: the hex file, the history file, the recorded programmer calls and the module's bytes. A
// save writes the hex file first, then the history record, and then starts a programmer run that
// ends later, so the tests wait for that run before they look at the module. After a good write,
// four counted timer ticks start a read-back, and its end puts Connected in the message field. The
// timer tests call advanceTimer themselves, so they count ticks without waiting for real time.
const QString kHex = QStringLiteral("halvorix.hex");
const QString kHistory = QStringLiteral("halvorix.txt");

// A started program against the simulator with the unrestricted editor, connected to its module.
struct Connected {
    AppHarness h;
    HalvorixAppDelegate &c = *h.controller;
    explicit Connected(bool connect = true)
    {
        h.controller->setRestrictions(Restrictions::none());
        h.start();
        if (connect && !h.connectModule())
            qFatal("connect failed");
    }
    void save() { c.device().doSave(h.button("btnSave").widget()); }
    QStringList historyRecord(int row) const
    {
        const QString text = QString::fromUtf8(h.readHomeFile(kHistory));
        return historyRecordAt(text, row).value_or(QStringList());
    }
    int writeRuns() const
    {
        int n = 0;
        for (const QStringList &call : h.programmerCalls())
            n += call.contains(QStringLiteral("-ME"));
        return n;
    }
};

// Joins two cells, high byte first: 2 and 88 give 2 * 256 + 88 = 600. The casts matter because
// char may be signed, and a low byte of 160 would then count as -96.
int word(const QByteArray &bytes, int cell) { return quint8(bytes[cell]) * 256 + quint8(bytes[cell + 1]); }

} // namespace

class TestUpdate : public QObject
{
    Q_OBJECT
private slots:
    void saveProgramsTheModuleAndReadsItBack();
    void saveDuringARunStopsItAndProgramsNothing();
    void resettingSendsTheImageUnchanged();
    void unwritableHexFileStopsBeforeAnythingChanges();
    void historyNotUtf8IsLeftAloneAndTheUpdateGoesOnWhenChosen();
    void historyWriteFailureAsksBeforeAnythingIsSent_data();
    void historyWriteFailureAsksBeforeAnythingIsSent();
    void historyGoneSinceStartUp_data();
    void historyGoneSinceStartUp();
    void namesAreWrittenAsUtf8WithoutSeparators();
    void seedingAtStartUp_data();
    void seedingAtStartUp();
    void timerCountsOnlyWhileAReadBackIsAwaited();
    void timerReadsAtTheFourthCountedTick();
    void timerLeavesAWriteToItsTimeLimit();
    void aSlowWriteThatFailsIsNotReadBack();
};

void TestUpdate::saveProgramsTheModuleAndReadsItBack()
{
    Connected t;
    QCOMPARE(t.c.feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
    QCOMPARE(t.h.button("btnIndBCAP").state(), 0); // the factory module's four equal values: common mode
    t.h.field("txtBCAP1").setStringValue(QStringLiteral("40 mA"));
    t.h.field("txtBCI1").setStringValue(QStringLiteral("20"));
    t.h.field("txtFC2").setStringValue(QStringLiteral("150"));
    t.h.field("txtNotes").setStringValue(QStringLiteral("first"));
    const QString defaultLine = QString::fromUtf8(t.h.readHomeFile(kHistory));

    t.save();
    // The window's Save is the core's write, as the tool's is; it ends in one result.
    auto *write = t.c.session().findChild<ModuleWrite *>();
    QVERIFY(write);
    QSignalSpy finished(write, &ModuleWrite::finished);
    QVERIFY(t.h.alerts.asked.isEmpty());
    QCOMPARE(t.c.feedback().txtMessage.stringValue(), QStringLiteral("Updating Device"));
    QCOMPARE(t.c.session().readBack().countedTicks(), 0);
    QCOMPARE(t.h.field("txtBCAP4").stringValue(), QStringLiteral("40"));
    const EepromImage &sent = *t.c.session().knowledge().lastSent();
    QCOMPARE(t.h.readHomeFile(kHex), eeprom::hexText(sent).toUtf8());

    const QStringList record = t.historyRecord(0);
    QCOMPARE(record.size(), kRecordFieldCount);
    QCOMPARE(record.mid(FieldNotes, 11), (QStringList{"first", "40", "40", "40", "40", "20", "20", "20", "20", "10", "150"}));
    // The counters of the image sent, in shown units.
    QCOMPARE(record.mid(FieldTotalHours), (QStringList{"1234", "666", "568", QString::number(sent[0x6A]),
                                                       QString::number(sent[0x6B]), QString::number(sent[0x6C]),
                                                       QString::number(sent[0x6D])}));
    QCOMPARE(record[FieldTime].size(), 25);
    QVERIFY(record[FieldTime].endsWith(QStringLiteral(" +0000")));

    QVERIFY(t.h.waitForRun());
    QCOMPARE(t.h.programmerCalls().last(),
             (QStringList{"/PPIC16F883", "-ME", QStringLiteral("-F") + t.h.homeFile(kHex)}));
    const QByteArray module = t.h.moduleBytes();
    for (int tube = 0; tube < 4; ++tube) {
        for (const int base : {0x00, 0x40, 0x50}) { // the settings and the two bias mirrors
            QCOMPARE(word(module, base + 2 * tube), 160);
            QCOMPARE(word(module, base + 8 + 2 * tube), 80);
        }
    }
    QCOMPARE(word(module, 0x10), 600);
    QCOMPARE(word(module, 0x12), 40);
    QCOMPARE(quint8(module[0x6A]), 1); // counters are not part of a save

    // Four counted ticks later the module is read back.
    QVERIFY(AppHarness::waitUntil([&] { return t.c.feedback().txtMessage.stringValue() == u"Connected"; }, 8000));
    QCOMPARE(t.h.field("txtBCAP1").stringValue(), QStringLiteral("40"));
    QCOMPARE(t.h.field("txtFC2").stringValue(), QStringLiteral("150"));
    QCOMPARE(t.h.programmerCalls().last(), (QStringList{"/PPIC16F883", "-GE0-7F"}));
    QVERIFY(finished.count() == 1 || finished.wait(8000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().value<WriteResult>().kind, WriteResult::Verified);

    // A second update goes on top; older lines stay as they were.
    t.h.field("txtNotes").setStringValue(QStringLiteral("second"));
    t.save();
    QVERIFY(t.h.waitForRun());
    QCOMPARE(t.historyRecord(0).value(FieldNotes), QStringLiteral("second"));
    QCOMPARE(t.historyRecord(1), record);
    QVERIFY(QString::fromUtf8(t.h.readHomeFile(kHistory)).endsWith(defaultLine));
}

void TestUpdate::saveDuringARunStopsItAndProgramsNothing()
{
    Connected t;
    const QByteArray before = t.h.moduleBytes();
    AppHarness::setFault(QStringLiteral("hang"));
    t.c.link().sleuth(t.c.link().sleuthButton.widget());
    QVERIFY(t.c.session().runs().isRunning());
    t.h.field("txtBCAP1").setStringValue(QStringLiteral("45"));
    t.h.field("txtNotes").setStringValue(QStringLiteral("during a run"));
    t.save();
    AppHarness::setFault({});

    QVERIFY(AppHarness::waitUntil([&] { return !t.c.session().runs().isRunning(); }, 5000));
    QCOMPARE(t.writeRuns(), 0);
    QCOMPARE(t.historyRecord(0).value(FieldNotes), QStringLiteral("during a run")); // written before the toggle
    QCOMPARE(t.h.readHomeFile(kHex), eeprom::hexText(t.c.session().knowledge().image()).toUtf8());
    QCOMPARE(t.h.moduleBytes(), before);
}

void TestUpdate::resettingSendsTheImageUnchanged()
{
    Connected t;
    QByteArray expected = t.h.moduleBytes();
    for (TextField *field : {&t.h.field("txtBCAP1"), &t.h.field("txtBCI1"), &t.h.field("txtAT"), &t.h.field("txtFT"), &t.h.field("txtFC1"), &t.h.field("txtFC2")})
        field->setStringValue(QStringLiteral("x"));

    t.c.device().doSaveAmpName(nullptr); // sends the module's image as it is
    QVERIFY(t.h.alerts.asked.isEmpty());
    QCOMPARE(t.h.field("txtBCAP1").stringValue(), QStringLiteral("x")); // the edits stay, unsent
    QVERIFY(t.c.edits().hasUnsentEdits());
    QVERIFY(t.h.waitForRun());
    QCOMPARE(t.h.moduleBytes(), expected);
}

void TestUpdate::unwritableHexFileStopsBeforeAnythingChanges()
{
    Connected t;
    const QByteArray history = t.h.readHomeFile(kHistory);
    const QByteArray module = t.h.moduleBytes();
    QVERIFY(QFile::remove(t.h.homeFile(kHex)));
    QVERIFY(QDir().mkdir(t.h.homeFile(kHex)));
    t.h.field("txtBCAP1").setStringValue(QStringLiteral("45"));

    t.save();
    QCOMPARE(t.h.alerts.asked.size(), 1);
    QCOMPARE(t.h.alerts.asked[0].title, QStringLiteral("Error"));
    QCOMPARE(t.h.alerts.asked[0].message,
             QStringLiteral("Sorry, You do not seem to have permission to run Halvorix, please try again from the "
                            "account Halvorix was installed in."));
    QVERIFY(!t.c.session().runs().isRunning());
    QCOMPARE(t.c.feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
    QCOMPARE(t.h.readHomeFile(kHistory), history);
    QCOMPARE(t.writeRuns(), 0);
    QCOMPARE(t.h.moduleBytes(), module);
}

void TestUpdate::historyNotUtf8IsLeftAloneAndTheUpdateGoesOnWhenChosen()
{
    Connected t(false);
    const QByteArray notUtf8 = QByteArray(kDefaultRecord) + "\xC3\x28 broken\n";
    t.h.writeHomeFile(kHistory, notUtf8);
    QVERIFY(t.h.connectModule());
    t.h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
    t.h.alerts.answers = {0}; // asked whether to write without a record: yes
    t.save();
    QCOMPARE(t.h.alerts.asked.size(), 1);
    QVERIFY(t.h.alerts.asked[0].message.contains(QStringLiteral("cannot take this write's record")));
    QVERIFY(t.h.waitForRun());
    QCOMPARE(t.h.readHomeFile(kHistory), notUtf8);
    QCOMPARE(word(t.h.moduleBytes(), 0), 140);
}

// A history that looks fine before the write but cannot take its record when it is added (its
// lock cannot be had, the disk is full): nothing is sent unless the technician, told why,
// chooses to write without the record.
void TestUpdate::historyWriteFailureAsksBeforeAnythingIsSent_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<bool>("writeAnyway");
    // A readable UTF-8 file in a folder where nothing can be created, even by root.
    QTest::newRow("folder takes no file, don't write") << "/proc/version" << false;
    QTest::newRow("folder takes no file, write anyway") << "/proc/version" << true;
    QTest::newRow("its lock a named pipe, don't write") << "pipe" << false;
    QTest::newRow("its lock a named pipe, write anyway") << "pipe" << true;
}

void TestUpdate::historyWriteFailureAsksBeforeAnythingIsSent()
{
    QFETCH(QString, history);
    QFETCH(bool, writeAnyway);
    Connected t;
    if (history == QStringLiteral("pipe")) {
        history = t.h.homeFile(kHistory);
        QCOMPARE(::mkfifo(QFile::encodeName(history + QStringLiteral(".lock")).constData(), 0600), 0);
    } else if (!QFile::exists(history)) {
        QSKIP("needs /proc");
    }
    t.c.session().setFiles({t.h.homeFile(kHex), history});
    const QByteArray module = t.h.moduleBytes();
    t.h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
    t.h.alerts.answers = {writeAnyway ? 0 : 1};
    t.save();
    QCOMPARE(t.h.alerts.asked.size(), 1);
    QVERIFY2(t.h.alerts.asked[0].message.startsWith(
                 QStringLiteral("The history file %1 cannot take this write's record: ").arg(history)),
             qPrintable(t.h.alerts.asked[0].message));
    QVERIFY(t.h.waitForRun()); // the write, or the read that shows the module again
    QCOMPARE(t.writeRuns(), writeAnyway ? 1 : 0);
    if (writeAnyway)
        QCOMPARE(word(t.h.moduleBytes(), 0), 140);
    else
        QCOMPARE(t.h.moduleBytes(), module);
    QCOMPARE(t.h.alerts.asked.size(), 1); // and no second alert afterwards
}

// A history file removed while the program runs is made again as start-up makes it, and the
// write's record goes into it without a question. Where no file can be made, or a link stands
// whose file is gone (a share not mounted, say), the write is asked about as before, and by
// default nothing is sent and nothing is made.
void TestUpdate::historyGoneSinceStartUp_data()
{
    QTest::addColumn<QString>("gone");
    QTest::addColumn<bool>("asks");
    QTest::newRow("removed, its folder writable") << "removed" << false;
    QTest::newRow("its folder cannot take a file") << "unwritable" << true;
    QTest::newRow("a link whose file is gone") << "link" << true;
}

void TestUpdate::historyGoneSinceStartUp()
{
    QFETCH(QString, gone);
    QFETCH(bool, asks);
    Connected t;
    QString history = t.h.homeFile(kHistory);
    const QString target = t.h.homeFile(QStringLiteral("elsewhere/halvorix.txt"));
    QVERIFY(QFile::remove(history));
    if (gone == QStringLiteral("unwritable")) {
        if (!QFileInfo::exists(QStringLiteral("/proc/version")))
            QSKIP("needs /proc");
        history = QStringLiteral("/proc/halvorix-history.txt"); // nothing can be made there, even by root
        t.c.session().setFiles({t.h.homeFile(kHex), history});
    } else if (gone == QStringLiteral("link")) {
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        QVERIFY(QFile::link(target, history));
    }
    const QByteArray module = t.h.moduleBytes();
    t.h.systemLogLines.clear();
    t.c.setDiagnosticLevels({1, 0});
    t.h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
    t.h.field("txtNotes").setStringValue(QStringLiteral("after the clean-up"));
    t.save();

    if (asks) {
        QCOMPARE(t.h.alerts.asked.size(), 1);
        QVERIFY2(t.h.alerts.asked[0].message.startsWith(
                     QStringLiteral("The history file %1 cannot take this write's record: ").arg(history)),
                 qPrintable(t.h.alerts.asked[0].message));
        QTest::qWait(300);
        QCOMPARE(t.writeRuns(), 0);
        QCOMPARE(t.h.moduleBytes(), module);
        QVERIFY(!QFileInfo::exists(history));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QFileInfo(t.h.homeFile(kHistory)).isSymLink(), gone == QStringLiteral("link"));
        return;
    }
    QVERIFY2(t.h.alerts.asked.isEmpty(), qPrintable(t.h.alerts.messages().join(u'\n')));
    QVERIFY(t.h.waitForRun());
    QCOMPARE(t.writeRuns(), 1);
    QCOMPARE(word(t.h.moduleBytes(), 0), 140);
    // The new file holds the write's record over the default record, as a first start leaves it.
    const QByteArray raw = t.h.readHomeFile(kHistory);
    QVERIFY2(raw.endsWith(kDefaultRecord) && raw.count('\n') == 2, raw.constData());
    QCOMPARE(t.historyRecord(0).value(1), QStringLiteral("12345"));
    QCOMPARE(t.historyRecord(0).value(4), QStringLiteral("after the clean-up"));
    QCOMPARE(t.h.alerts.asked.size(), 0); // nor an alert afterwards that the record was lost
    QVERIFY(t.h.systemLogLines.join(u'\n').contains(QStringLiteral("the history file %1 was gone").arg(history)));
}

void TestUpdate::namesAreWrittenAsUtf8WithoutSeparators()
{
    Connected t;
    t.h.field("txtAmpName").setStringValue(QStringLiteral("Verstärker Nº 7 — ωμέγα|B"));
    t.h.field("txtNotes").setStringValue(QStringLiteral("new|tubes"));
    t.save();
    QVERIFY(t.h.waitForRun());
    const QByteArray raw = t.h.readHomeFile(kHistory);
    QVERIFY(raw.contains(QStringLiteral("|Verstärker Nº 7 — ωμέγα B|new tubes|").toUtf8()));
    QCOMPARE(t.historyRecord(0).size(), kRecordFieldCount);
}

// A file of fewer than 10 characters is replaced by the default record; from 10 on it is kept,
// even if it is no record at all.
void TestUpdate::seedingAtStartUp_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray defaultRecord(kDefaultRecord);
    QTest::newRow("missing") << QByteArray() << defaultRecord;
    QTest::newRow("9 characters") << QByteArray("123456789") << defaultRecord;
    QTest::newRow("10 characters") << QByteArray("1234567890") << QByteArray("1234567890");
    // Tells characters from bytes: the last letter takes two bytes, so the file has 10 bytes but 9
    // characters and is still replaced.
    QTest::newRow("9 characters, 10 bytes") << QByteArray("12345678\xC3\xA4") << defaultRecord;
}

void TestUpdate::seedingAtStartUp()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    AppHarness h;
    // Written before start(), because seeding happens there. An empty value stands for no file,
    // not for an empty one.
    if (!before.isEmpty())
        h.writeHomeFile(kHistory, before);
    h.start();
    QCOMPARE(h.readHomeFile(kHistory), after);
}

void TestUpdate::timerCountsOnlyWhileAReadBackIsAwaited()
{
    Connected t(false);
    t.c.feedback().txtMessage.setStringValue(QStringLiteral("Updating Device")); // a text alone counts nothing
    t.c.session().readBack().tick();
    QCOMPARE(t.c.session().readBack().countedTicks(), 0);
    t.c.session().readBack().waitToReadBack();
    t.c.session().readBack().tick();
    t.c.session().readBack().tick();
    QCOMPARE(t.c.session().readBack().countedTicks(), 2);
    t.c.link().doDisconnect(nullptr); // nothing is read back onto the start page
    t.c.session().readBack().tick();
    QCOMPARE(t.c.session().readBack().countedTicks(), 0);
    QCOMPARE(t.h.programmerCalls().size(), 0);
}

void TestUpdate::timerReadsAtTheFourthCountedTick()
{
    Connected t(false);
    const auto reads = [&] { return t.h.programmerCalls().size(); };
    t.c.session().readBack().waitToReadBack();
    for (int tick = 1; tick <= 3; ++tick)
        t.c.session().readBack().tick();
    QCOMPARE(t.c.session().readBack().countedTicks(), 3);
    QVERIFY(!t.c.session().runs().isRunning());
    t.c.session().readBack().tick();
    QCOMPARE(t.c.session().readBack().countedTicks(), 0);
    QVERIFY(t.c.session().runs().isRunning());
    QVERIFY(t.h.waitForRun());
    QCOMPARE(reads(), 1);
    QCOMPARE(t.c.feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
    for (int tick = 1; tick <= 5; ++tick)
        t.c.session().readBack().tick();
    QCOMPARE(t.c.session().readBack().countedTicks(), 0);
    QCOMPARE(reads(), 1);
}

void TestUpdate::timerLeavesAWriteToItsTimeLimit()
{
    Connected t;
    AppHarness::setFault(QStringLiteral("hang"));
    t.c.session().runLimits().writeMs = 3000;
    t.save(); // a write that does not end by itself
    QVERIFY(t.c.session().runs().isProgramming());
    const int finishedBefore = t.h.runsFinished;
    for (int tick = 1; tick <= 15; ++tick) {
        t.c.session().readBack().tick();
        QCOMPARE(t.c.session().readBack().countedTicks(), tick);
        QVERIFY(t.c.session().runs().isRunning()); // the timer never cuts a programming run
    }
    QVERIFY(AppHarness::waitUntil([&] { return !t.c.session().runs().isRunning(); })); // its time limit does
    QCOMPARE(t.h.runsFinished, finishedBefore + 1);
    QCOMPARE(t.c.session().readBack().countedTicks(), 0);
    AppHarness::setFault({});
    // A write that did not succeed is never followed by a read of its own.
    const auto calls = t.h.programmerCalls().size();
    for (int tick = 1; tick <= 8; ++tick)
        t.c.session().readBack().tick();
    QCOMPARE(t.h.programmerCalls().size(), calls);
}

void TestUpdate::aSlowWriteThatFailsIsNotReadBack()
{
    Connected t;
    AppHarness::setFault(QStringLiteral("verify-failure"));
    qputenv("PK2CMD_SIM_DELAY_MS", "1500");
    t.h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
    t.save();
    for (int tick = 1; tick <= 5; ++tick) // past the fourth tick, while the write still runs
        t.c.session().readBack().tick();
    QVERIFY(t.c.session().runs().isRunning());
    QVERIFY(t.h.waitForRun());
    qunsetenv("PK2CMD_SIM_DELAY_MS");
    AppHarness::setFault({});
    QVERIFY(t.c.feedback().txtMessage.stringValue().startsWith(QStringLiteral("Update failed: ")));
    const auto calls = t.h.programmerCalls().size();
    for (int tick = 1; tick <= 8; ++tick)
        t.c.session().readBack().tick();
    QCOMPARE(t.h.programmerCalls().size(), calls);
    QVERIFY(t.c.feedback().txtMessage.stringValue().startsWith(QStringLiteral("Update failed: ")));
}

// The tests work with real widgets, so this main creates a full application object first.
QTEST_MAIN(TestUpdate)
#include "test_update.moc"
