// Counter resets against the simulated module: each clears exactly its own cells, sends the image
// through the update and leaves its note in the history record.
#include "eeprom/EepromImage.h"
#include "support/AppHarness.h"

#include <QTest>

namespace {

// The module with every counter nonzero: TSH 1234, DWA 666, fault counters 1-4.
QByteArray moduleWithCounters(QByteArray module)
{
    // The hour counters take three cells, high byte first: 0x00 0x04 0xD2 is 4 * 256 + 210 = 1234,
    // and 0x00 0x02 0x9A is 2 * 256 + 154 = 666. A fault counter is one cell per tube from 0x6A.
    // Ten different nonzero places make a reset of the wrong cells visible.
    const std::pair<int, quint8> counters[] = {{0x38, 0x00}, {0x39, 0x04}, {0x3A, 0xD2}, {0x3B, 0x00},
                                               {0x3C, 0x02}, {0x3D, 0x9A}, {0x6A, 1},    {0x6B, 2},
                                               {0x6C, 3},    {0x6D, 4}};
    // The array came in by value, so the caller's copy keeps its old counters.
    for (const auto &[cell, value] : counters)
        module[cell] = char(value);
    return module;
}

struct Reset {
    const char *tag;
    eeprom::Counter counter;
    QList<int> cells;
    const char *note;
    const char *question; // the question's second line: the counter, its value and what it becomes
};

const Reset kResets[] = {
    {"TSH", eeprom::Counter::TSH, {0x38, 0x39, 0x3A}, "Resetting Total Service Hours",
     "Total service hours: 1234 h \u2192 0 h"},
    {"DWA", eeprom::Counter::DWA, {0x3B, 0x3C, 0x3D}, "Resetting Driven With Audio",
     "Hours driven with audio: 666 h \u2192 0 h"},
    {"F1", eeprom::Counter::T1, {0x6A}, "Resetting Fault on Tube 1", "Fault counter, tube 1: 1 \u2192 0"},
    {"F2", eeprom::Counter::T2, {0x6B}, "Resetting Fault on Tube 2", "Fault counter, tube 2: 2 \u2192 0"},
    {"F3", eeprom::Counter::T3, {0x6C}, "Resetting Fault on Tube 3", "Fault counter, tube 3: 3 \u2192 0"},
    {"F4", eeprom::Counter::T4, {0x6D}, "Resetting Fault on Tube 4", "Fault counter, tube 4: 4 \u2192 0"},
};

} // namespace

Q_DECLARE_METATYPE(eeprom::Counter)

class TestResets : public QObject
{
    Q_OBJECT

    // Started and connected to a module whose counters are all nonzero.
    static bool connect(AppHarness &h)
    {
        // The counters are put in before connectModule(), so the read made on connecting already
        // finds them. Inside this class the name connect hides QObject::connect.
        h.start();
        h.setModuleBytes(moduleWithCounters(h.moduleBytes()));
        return h.connectModule();
    }

    static void addResetRows()
    {
        QTest::addColumn<eeprom::Counter>("counter");
        QTest::addColumn<QList<int>>("cells");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("question");
        for (const Reset &reset : kResets)
            QTest::newRow(reset.tag) << reset.counter << reset.cells << QString::fromLatin1(reset.note)
                                     << QString::fromUtf8(reset.question);
    }

private slots:
    void reset_data() { addResetRows(); }
    void reset()
    {
        QFETCH(eeprom::Counter, counter);
        QFETCH(QList<int>, cells);
        QFETCH(QString, note);
        QFETCH(QString, question);
        AppHarness h;
        QVERIFY(connect(h));
        QByteArray expected = h.moduleBytes();
        for (int cell : cells)
            expected[cell] = 0;
        // An unsaved edit: the reset sends the module's image, not the edit, and keeps the edit
        // unsent for a Save of its own; its only question is its own.
        h.field("txtBCAP1").setStringValue(QStringLiteral("55"));
        h.alerts.answers = {1};

        h.device().resetCounter(counter);
        QCOMPARE(h.alerts.asked.size(), 1);
        const AlertRequest &asked = h.alerts.asked[0];
        QCOMPARE(asked.title, QStringLiteral("Halvorix - Reset Confirmation"));
        QCOMPARE(asked.message, QStringLiteral("This will reset the counter and can not be undone, continue?"));
        QCOMPARE(asked.defaultButton, QStringLiteral("Yes"));
        QCOMPARE(asked.alternateButton, QStringLiteral("No"));
        QCOMPARE(asked.informativeText, question);
        QCOMPARE(h.field("txtNotes").stringValue(), QString());
        QCOMPARE(h.field("txtBCAP1").stringValue(), QStringLiteral("55"));
        QVERIFY(h.edits().hasUnsentEdits());
        const EepromImage &sent = *h.controller->session().knowledge().lastSent();
        for (int cell : cells)
            QCOMPARE(sent[cell], 0u);

        // The record describes the image sent: not the unsaved edit, and the real counters.
        const QList<QByteArray> record = h.readHomeFile(QStringLiteral("halvorix.txt")).split('\n').first().split('|');
        QCOMPARE(record.size(), 24);
        QCOMPARE(record[4], note.toUtf8());
        QCOMPARE(record[5], QByteArray("30"));
        QCOMPARE(record[17], QByteArray::number(eeprom::shownValue(sent, eeprom::Field::TSH)));
        QCOMPARE(record[18], QByteArray::number(eeprom::shownValue(sent, eeprom::Field::DWA)));
        QCOMPARE(record[19], QByteArray::number(eeprom::idleHours(sent)));
        for (int tube = 0; tube < 4; ++tube)
            QCOMPARE(record[20 + tube], QByteArray::number(sent[0x6A + tube]));

        QVERIFY(h.waitForRun());
        QCOMPARE(h.moduleBytes(), expected);
        // The refresh timer's re-read shows the module as it now is.
        QVERIFY(h.waitForRun(10000));
        QCOMPARE(h.controller->feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
        QCOMPARE(h.moduleBytes(), expected);
        for (int cell = 0; cell < 128; ++cell)
            QCOMPARE(h.controller->session().knowledge().image()[cell], quint32(quint8(expected[cell])));
    }

    void answeringNoChangesNothing_data() { addResetRows(); }
    void answeringNoChangesNothing()
    {
        QFETCH(eeprom::Counter, counter);
        AppHarness h;
        QVERIFY(connect(h));
        const QByteArray module = h.moduleBytes();
        const EepromImage image = h.controller->session().knowledge().image();
        const QByteArray history = h.readHomeFile(QStringLiteral("halvorix.txt"));
        const QByteArray hex = h.readHomeFile(QStringLiteral("halvorix.hex"));
        const qsizetype calls = h.programmerCalls().size();
        const QString total = h.field("txtTotal").stringValue();
        h.field("txtNotes").setStringValue(QStringLiteral("typed"));
        h.alerts.answers = {0};

        h.device().resetCounter(counter);
        QCOMPARE(h.alerts.asked.size(), 1);
        QVERIFY(h.controller->session().knowledge().image() == image);
        QCOMPARE(h.readHomeFile(QStringLiteral("halvorix.txt")), history);
        QCOMPARE(h.readHomeFile(QStringLiteral("halvorix.hex")), hex);
        QCOMPARE(h.programmerCalls().size(), calls);
        QCOMPARE(h.moduleBytes(), module);
        QCOMPARE(h.field("txtNotes").stringValue(), QStringLiteral("typed"));
        QCOMPARE(h.field("txtTotal").stringValue(), total);
    }

    // The window shows the cleared counter at once: without TSH the idle hours are minus DWA.
    void counterShownAfterReset_data()
    {
        QTest::addColumn<eeprom::Counter>("counter");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("idle");
        QTest::newRow("TSH") << eeprom::Counter::TSH << "Total Service Hours: 0"
                             << "Driven With Audio: 666" << "Total Idle Hours: -666";
        QTest::newRow("DWA") << eeprom::Counter::DWA << "Total Service Hours: 1234"
                             << "Driven With Audio: 0" << "Total Idle Hours: 1234";
    }
    void counterShownAfterReset()
    {
        QFETCH(eeprom::Counter, counter);
        QFETCH(QString, total);
        QFETCH(QString, audio);
        QFETCH(QString, idle);
        AppHarness h;
        QVERIFY(connect(h));
        QCOMPARE(h.field("txtIdle").stringValue(), QStringLiteral("Total Idle Hours: 568"));

        h.device().resetCounter(counter);
        QCOMPARE(h.field("txtTotal").stringValue(), total);
        QCOMPARE(h.field("txtAudio").stringValue(), audio);
        QCOMPARE(h.field("txtIdle").stringValue(), idle);
        QCOMPARE(h.field("txtT4").stringValue(), QStringLiteral("T4: 4"));
        QVERIFY(h.waitForRun());
    }
};

QTEST_MAIN(TestResets)
#include "test_resets.moc"
