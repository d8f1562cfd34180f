// Restore from history against the simulated module: a listed record's settings go back into
// the editor, through the ordinary update, to the module.
#include "support/AppHarness.h"

#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {

// These tests put settings into a history file, restore a row and read the simulated module's
// cells to see what arrived. Settings is the common form: record() writes it as a history line and
// moduleSettings() decodes it from the module, so the two ends can be compared directly. A restore
// needs the list loaded first, then a row selected, then doRestore(), and the module is compared
// only after the programmer run ends. The refusal tests change the file or leave out the selection
// and check that the programmer was not called.
struct Settings {
    std::array<int, 4> bcap;
    std::array<int, 4> bci;
    int fcMin, fcMax, ft, at;
};

// Builds one line of 24 fields: time, serial, version, name and notes, then the twelve settings in
// fields 5 to 16, then seven zero counters.
QByteArray record(int serial, const QString &name, const Settings &s, const QString &notes = QStringLiteral("old"))
{
    // The arg() overload with several strings fills the marks in one pass, so a percent mark
    // inside a name or note is not taken for a placeholder.
    QString line = QStringLiteral("2020-02-03 04:05:06 +0000|%1|3|%2|%3").arg(QString::number(serial), name, notes);
    for (int v : s.bcap)
        line += u'|' + QString::number(v);
    for (int v : s.bci)
        line += u'|' + QString::number(v);
    // The file has the minimum before the maximum, while the module stores the maximum first, at
    // 0x10.
    for (int v : {s.fcMin, s.fcMax, s.ft, s.at})
        line += u'|' + QString::number(v);
    // The closing newline is part of a valid record: recordNotFound() expects a line without it to
    // be refused.
    line += QStringLiteral("|0|0|0|0|0|0|0\n");
    return line.toUtf8();
}

// Reads a number stored high byte first: cells 0x00 0x78 give 0 * 256 + 120 = 120. The caller
// keeps cell + width within the module.
int cells(const QByteArray &module, int cell, int width = 2)
{
    int value = 0;
    for (int i = 0; i < width; ++i)
        value = value * 256 + quint8(module[cell + i]);
    return value;
}

// The module's settings in the window's units.
Settings moduleSettings(const QByteArray &m)
{
    Settings s{};
    for (int tube = 0; tube < 4; ++tube) {
        // The currents are stored in quarters, two cells per tube: 120 in cells 0 and 1 is 30 for
        // the first tube. The second set follows in the same layout from 0x08.
        s.bcap[tube] = cells(m, 2 * tube) / 4;
        s.bci[tube] = cells(m, 0x08 + 2 * tube) / 4;
    }
    s.fcMax = cells(m, 0x10) / 4;
    s.fcMin = cells(m, 0x12) / 4;
    s.ft = cells(m, 0x14) / 2;
    // Unlike the other settings this one has a single cell, counted in halves, so 100 reads as 50.
    s.at = cells(m, 0x1E, 1) / 2;
    return s;
}

// QCOMPARE needs this to compare two Settings. A field added to the struct must be added here too,
// or a difference in it goes unnoticed.
bool operator==(const Settings &a, const Settings &b)
{
    return a.bcap == b.bcap && a.bci == b.bci && a.fcMin == b.fcMin && a.fcMax == b.fcMax && a.ft == b.ft
           && a.at == b.at;
}

// QCOMPARE finds this overload by its argument type and prints both sides on a mismatch. QTest
// frees the result with delete[], which matches qstrdup().
char *toString(const Settings &s)
{
    return qstrdup(QStringLiteral("bcap %1,%2,%3,%4 bci %5,%6,%7,%8 fc %9-%10 ft %11 at %12")
                       .arg(s.bcap[0]).arg(s.bcap[1]).arg(s.bcap[2]).arg(s.bcap[3])
                       .arg(s.bci[0]).arg(s.bci[1]).arg(s.bci[2]).arg(s.bci[3])
                       .arg(s.fcMin).arg(s.fcMax).arg(s.ft).arg(s.at).toUtf8().constData());
}

// What the simulated module holds at the start; restoreRow0() checks this before it relies on it.
const Settings kFactory{{30, 30, 30, 30}, {25, 25, 25, 25}, 10, 100, 1, 50};

} // namespace

// Needed for Settings to be a data column; it has to stand at global scope, after the type is
// complete.
Q_DECLARE_METATYPE(Settings)

class TestRestore : public QObject
{
    Q_OBJECT

    // Started and connected, with the unrestricted editor so any tube type passes.
    static bool connect(AppHarness &h)
    {
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        return h.connectModule();
    }

    static QByteArray historyLine(const AppHarness &h, int row)
    {
        // value() returns an empty array for a row past the end, so a missing line fails a
        // comparison instead of stopping the program.
        return h.readHomeFile(QStringLiteral("halvorix.txt")).split('\n').value(row);
    }

private slots:
    // Row 0 goes to the module; the new record carries the current name and the restore note.
    // Equal values choose common mode, unequal ones individual mode so every value is sent.
    void restoreRow0_data()
    {
        QTest::addColumn<Settings>("restored");
        QTest::addColumn<int>("bcapMode");
        QTest::addColumn<int>("bciMode");
        QTest::newRow("all different") << Settings{{40, 41, 42, 43}, {20, 21, 22, 23}, 12, 150, 3, 60} << 1 << 1;
        QTest::newRow("30,30,30,30") << Settings{{30, 30, 30, 30}, {30, 30, 30, 30}, 10, 100, 1, 50} << 0 << 0;
        QTest::newRow("30,30,30,31") << Settings{{30, 30, 30, 31}, {30, 30, 30, 31}, 10, 100, 1, 50} << 1 << 1;
        QTest::newRow("idle only differs") << Settings{{35, 35, 35, 35}, {31, 30, 30, 30}, 20, 90, 10, 1} << 0 << 1;
    }
    void restoreRow0()
    {
        QFETCH(Settings, restored);
        QFETCH(int, bcapMode);
        QFETCH(int, bciMode);
        AppHarness h;
        QVERIFY(connect(h));
        QCOMPARE(moduleSettings(h.moduleBytes()), kFactory);

        h.writeHomeFile(QStringLiteral("halvorix.txt"),
                        record(999, QStringLiteral("Other Amp"), restored)
                            + record(12345, QStringLiteral("Current Amp"), kFactory));
        h.controller->history().loadFromRecord(0);
        QCOMPARE(h.field("txtAmpName").stringValue(), QStringLiteral("Current Amp"));
        h.controller->history().tableView.selectRow(0);

        // The record is another module's: the restore asks first, and is told to write.
        h.alerts.answers = {0};
        h.controller->history().doRestore(h.controller->history().btnRestore.widget());
        QCOMPARE(h.alerts.asked.size(), 1);
        QVERIFY(h.alerts.asked[0].message.contains(QStringLiteral("from module 999")));
        QVERIFY(h.alerts.asked[0].message.contains(QStringLiteral("connected module is 12345")));
        QCOMPARE(h.window->ui.tabMain->currentIndex(), 0);
        QCOMPARE(h.controller->feedback().txtMessage.stringValue(), QStringLiteral("Restoring Device"));
        QCOMPARE(h.button("btnIndBCAP").state(), bcapMode);
        QCOMPARE(h.button("btnIndBCI").state(), bciMode);
        QVERIFY(h.waitForRun());
        QCOMPARE(moduleSettings(h.moduleBytes()), restored);

        const QList<QByteArray> fields = historyLine(h, 0).split('|');
        QCOMPARE(fields.size(), 24);
        QCOMPARE(fields[1], QByteArray("12345"));
        QCOMPARE(fields[3], QByteArray("Current Amp"));
        QCOMPARE(fields[4], QByteArray("Restoring data from history"));
        QCOMPARE(historyLine(h, 1), record(999, QStringLiteral("Other Amp"), restored).chopped(1));
        QCOMPARE(h.controller->history().rows().entries().size(), 3);

        // The refresh timer reads the module again and shows what it holds.
        QVERIFY(h.waitForRun(10000));
        QCOMPARE(h.controller->feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
        QCOMPARE(h.field("txtBCAP4").intValue(), restored.bcap[3]);
        QCOMPARE(h.field("txtBCI4").intValue(), restored.bci[3]);
    }

    // On a narrowed list a row restores the record it shows, found by its line in the file;
    // when another record has moved that line since, nothing is restored.
    void restoreFromANarrowedList()
    {
        AppHarness h;
        QVERIFY(connect(h));
        const Settings wanted{{44, 44, 44, 44}, {22, 22, 22, 22}, 15, 120, 2, 40};
        const QByteArray file = record(999, QStringLiteral("Other Amp"), kFactory)
                                + record(12345, QStringLiteral("Current Amp"), kFactory)
                                + record(999, QStringLiteral("Other Amp"), wanted, QStringLiteral("second of 999"));
        h.writeHomeFile(QStringLiteral("halvorix.txt"), file);
        QSignalSpy scanned(h.controller.get(), &HalvorixAppDelegate::historyScanned);
        h.controller->history().doRefresh2(nullptr);
        QVERIFY(scanned.wait());
        const int item = int(h.controller->history().filter().serials().indexOf(QStringLiteral("999")));
        h.controller->history().filter().cbDeviceID.selectItemAtIndex(item);
        h.controller->history().doFilter(nullptr);
        QVERIFY(scanned.wait());
        QCOMPARE(h.controller->history().rows().lines(), (QList<int>{0, 2}));

        // Another bench adds a record: row 1's line now holds the 12345 record.
        h.writeHomeFile(QStringLiteral("halvorix.txt"), record(12345, QStringLiteral("Current Amp"), kFactory) + file);
        h.controller->history().tableView.selectRow(1);
        h.controller->history().doRestore(nullptr);
        QCOMPARE(h.alerts.messages(), QStringList{QStringLiteral("Record not found, please try again.")});

        h.alerts.asked.clear();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), file);
        h.controller->history().tableView.selectRow(1);
        h.alerts.answers = {0}; // another module's record: asked first, told to write
        h.controller->history().doRestore(nullptr);
        QCOMPARE(h.alerts.asked.size(), 1);
        QVERIFY(h.alerts.asked[0].message.contains(QStringLiteral("from module 999")));
        QVERIFY(h.waitForRun());
        QCOMPARE(moduleSettings(h.moduleBytes()), wanted);
    }

    void nothingSelected()
    {
        AppHarness h;
        h.start();
        h.controller->history().loadFromRecord(0);
        // Copied after the list is loaded, so the comparison below covers the Restore press alone.
        const QByteArray file = h.readHomeFile(QStringLiteral("halvorix.txt"));
        // A known message is set first, so that a refusal which touched it would show.
        h.controller->feedback().txtMessage.setStringValue(QStringLiteral("Connected"));

        h.controller->history().doRestore(h.controller->history().btnRestore.widget());
        QCOMPARE(h.alerts.messages(), QStringList{QStringLiteral("You need to select an item before clicking Restore.")});
        QCOMPARE(h.alerts.asked[0].title, QStringLiteral("Halvorix"));
        QCOMPARE(h.alerts.asked[0].alternateButton, QString());
        QCOMPARE(h.controller->feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
        QCOMPARE(h.readHomeFile(QStringLiteral("halvorix.txt")), file);
        QVERIFY(h.programmerCalls().isEmpty());
    }

    // The selected line is looked up again when Restore is pressed; a line that is gone or
    // cannot hold a record is refused before anything changes.
    void recordNotFound_data()
    {
        QTest::addColumn<QByteArray>("fileAtRestore");
        QTest::addColumn<int>("row");
        const QByteArray good = record(5, QStringLiteral("A"), kFactory);
        QTest::newRow("emptied") << QByteArray() << 0;
        QTest::newRow("removed") << QByteArray() << 0;
        QTest::newRow("fewer lines") << good << 1;
        QTest::newRow("empty line before") << good + "\n" + good << 2;
        QTest::newRow("unterminated") << good + good.chopped(1) << 1;
        QTest::newRow("16 fields") << QByteArray("2020-02-03 04:05:06 +0000|5|3|A|n|40|41|42|43|20|21|22|23|12|150|3\n")
                                   << 0;
        QTest::newRow("short time") << QByteArray("2020-02-03 04:05:0|5|3|A|n|40|41|42|43|20|21|22|23|12|150|3|60\n")
                                    << 0;
    }
    void recordNotFound()
    {
        QFETCH(QByteArray, fileAtRestore);
        QFETCH(int, row);
        AppHarness h;
        h.start();
        const QByteArray good = record(5, QStringLiteral("A"), kFactory);
        h.writeHomeFile(QStringLiteral("halvorix.txt"), good + good + good);
        h.controller->history().loadFromRecord(0);
        h.controller->history().tableView.selectRow(row);
        if (QTest::currentDataTag() == QByteArrayLiteral("removed"))
            QVERIFY(QFile::remove(h.homeFile(QStringLiteral("halvorix.txt"))));
        else
            h.writeHomeFile(QStringLiteral("halvorix.txt"), fileAtRestore);
        h.controller->feedback().txtMessage.setStringValue(QStringLiteral("Connected"));
        const QString bcap1 = h.field("txtBCAP1").stringValue();

        h.controller->history().doRestore(h.controller->history().btnRestore.widget());
        QCOMPARE(h.alerts.messages(), QStringList{QStringLiteral("Record not found, please try again.")});
        QCOMPARE(h.alerts.asked[0].title, QStringLiteral("Halvorix"));
        QCOMPARE(h.controller->feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
        QCOMPARE(h.field("txtBCAP1").stringValue(), bcap1);
        QCOMPARE(h.field("txtNotes").stringValue(), QString());
        QVERIFY(h.programmerCalls().isEmpty());
    }
};

QTEST_MAIN(TestRestore)
#include "test_restore.moc"
