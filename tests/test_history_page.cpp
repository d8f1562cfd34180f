// The history page against a real window: the list from the history file, the amplifier-name
// lookup, opening the page and the device filter.
#include "base/BuildOptions.h"
#include "history/HistoryRecord.h"
#include "support/AppHarness.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListView>
#include <QTabWidget>
#include <QTest>

namespace {

QByteArray record(int serial, const QString &name, const QString &notes = QStringLiteral("note"))
{
    return QStringLiteral("2024-05-06 07:08:09 +0000|%1|3|%2|%3|40|41|42|43|21|22|23|24|10|100|1|50|0|0|0|0|0|0|0\n")
        .arg(QString::number(serial), name, notes)
        .toUtf8();
}

QByteArray records(int count, int firstSerial = 1000)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += record(firstSerial + i, QStringLiteral("Amp %1").arg(i));
    return text;
}

const QString kDefaultEntry = QStringLiteral(
    "000. 2011-01-01 00:00:00 ID:(100) Amp:(Default) Notes: (Default Values) "
    "Bias Current Audio: (30,30,30,30) Bias Current Idle: (30,30,30,30) "
    "Fault Current: (10-100) Fault Time: (1) Audio Threshold: (50) ");

QStringList shownRows(const AppHarness &h)
{
    const QAbstractItemModel *model = h.window->ui.tableView->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append(model->index(row, 0).data().toString());
    return rows;
}

} // namespace

class TestHistoryPage : public QObject
{
    Q_OBJECT

private slots:
    // What the list shows for a file, and which name the lookup finds for the serial number.
    void listing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("lastPrefix");
        QTest::addColumn<QString>("ampName");

        const QByteArray twoForOneSerial = record(1, "a") + record(555, "Newest") + record(2, "b") + record(3, "c")
                                           + record(555, "Older");
        QTest::newRow("305 records") << records(305) << "1299" << 300 << "299. " << "Amp 299";
        QTest::newRow("record 300 not looked up") << records(305) << "1300" << 300 << "299. " << "Before";
        QTest::newRow("third line empty") << records(2) + "\n" + records(3, 555) << "555" << 2 << "001. "
                                          << "Before";
        QTest::newRow("unterminated last") << records(2) + record(555, "Cut").chopped(1) << "555" << 2 << "001. "
                                           << "Before";
        QTest::newRow("newest match wins") << twoForOneSerial << "555" << 5 << "004. " << "Newest";
        QTest::newRow("no match keeps the name") << records(3) << "77" << 3 << "002. " << "Before";
        QTest::newRow("serial compared as text") << records(3) << "01000" << 3 << "002. " << "Before";
        QTest::newRow("empty file, serial 100") << QByteArray() << "100" << 1 << "000. " << "Default";
        QTest::newRow("empty file, other serial") << QByteArray() << "12345" << 1 << "000. " << "Before";
        QTest::newRow("short line shown as far as it goes") << QByteArray("2024-05-06 07:08:09 +0000|555|3\n")
                                                            << "555" << 1 << "000. " << "Before";
    }
    void listing()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, serial);
        QFETCH(int, count);
        QFETCH(QString, lastPrefix);
        QFETCH(QString, ampName);

        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), file);
        h.controller->txtSerial.setStringValue(serial);
        h.controller->txtAmpName.setStringValue(QStringLiteral("Before"));
        h.controller->loadFromRecord(0);

        const QStringList rows = shownRows(h);
        QCOMPARE(rows, h.controller->aBuffer);
        QCOMPARE(rows.size(), count);
        QVERIFY2(rows.last().startsWith(lastPrefix), qPrintable(rows.last()));
        QVERIFY(rows.first().startsWith(QStringLiteral("000. ")));
        QCOMPARE(h.controller->txtAmpName.stringValue(), ampName);
        QCOMPARE(h.readHomeFile(QStringLiteral("halvorix.txt")), file); // listing never writes
    }

    void missingFileListsTheDefaultRecord()
    {
        AppHarness h;
        h.start();
        QVERIFY(QFile::remove(h.homeFile(QStringLiteral("halvorix.txt"))));
        h.controller->txtSerial.setStringValue(QStringLiteral("100"));
        h.controller->loadFromRecord(0);
        QCOMPARE(shownRows(h), QStringList{kDefaultEntry});
        QCOMPARE(h.controller->txtAmpName.stringValue(), QStringLiteral("Default"));
        QVERIFY(!QFile::exists(h.homeFile(QStringLiteral("halvorix.txt"))));
    }

    void shortTextLeavesTheList_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("1 char") << QByteArray("x");
        QTest::newRow("13 chars") << QByteArray("2011-01-01|\n\n");
        QTest::newRow("13 chars, 100 serial") << QByteArray("1|100|1|Gone\n");
    }
    void shortTextLeavesTheList()
    {
        QFETCH(QByteArray, file);
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), records(3, 100));
        h.controller->txtSerial.setStringValue(QStringLiteral("100"));
        h.controller->loadFromRecord(0);
        const QStringList before = shownRows(h);
        QCOMPARE(before.size(), 3);

        h.writeHomeFile(QStringLiteral("halvorix.txt"), file);
        h.controller->txtAmpName.setStringValue(QStringLiteral("Kept"));
        h.controller->loadFromRecord(0);
        QCOMPARE(shownRows(h), before);
        QCOMPARE(h.controller->txtAmpName.stringValue(), QStringLiteral("Kept"));
    }

    // The listing's diagnostics quote the file; below level 1 they are not formed or shown.
    void diagnosticsFollowTheLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("logged");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
    }
    void diagnosticsFollowTheLevel()
    {
        QFETCH(int, level);
        QFETCH(bool, logged);
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), records(2));
        debug = level;
        h.systemLogLines.clear();
        h.controller->loadFromRecord(0);
        const QString path = h.homeFile(QStringLiteral("halvorix.txt"));
        QCOMPARE(h.systemLogLines.contains(QStringLiteral("Loading(3): Records from %1\n").arg(path)), logged);
        QCOMPARE(h.systemLogLines.contains(QStringLiteral("Loading(3.3): num:[1] line [%1]\n")
                                               .arg(QString::fromUtf8(record(1001, "Amp 1").chopped(1)))),
                 logged);
        QCOMPARE(h.controller->session().files().historyFile, path);
    }

    // Newest first, and a long entry wraps inside the list instead of running off to the side.
    void listIsReadable()
    {
        AppHarness h;
        h.start();
        h.window->resize(640, 480);
        h.writeHomeFile(QStringLiteral("halvorix.txt"), record(1, "Newest") + records(4));
        h.controller->loadFromRecord(0);
        h.window->ui.tabMain->setCurrentIndex(2);
        QListView *list = h.window->ui.tableView;
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        QCoreApplication::processEvents();

        QVERIFY(shownRows(h).first().contains(QStringLiteral("Amp:(Newest)")));
        const QRect first = list->visualRect(list->model()->index(0, 0));
        const int lineHeight = list->fontMetrics().height();
        QVERIFY2(first.width() <= list->viewport()->width(),
                 qPrintable(QStringLiteral("entry %1 px wide in %2 px").arg(first.width()).arg(list->viewport()->width())));
        QVERIFY2(first.height() >= 2 * lineHeight,
                 qPrintable(QStringLiteral("entry %1 px high, line %2 px").arg(first.height()).arg(lineHeight)));
        QVERIFY(list->visualRect(list->model()->index(1, 0)).top() >= first.bottom());
    }

    void historyOpensTheListPage()
    {
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), records(3));
        h.controller->session().waitToReadBack();
        h.controller->advanceTimer(nullptr);
        h.controller->filtering = false;
        h.controller->btnHistory.setEnabled(false);
        QElapsedTimer clock;
        clock.start();
        h.controller->doHistory(h.controller->btnHistory.widget());
        QVERIFY(clock.elapsed() >= 1000);
        QCOMPARE(h.window->ui.tabMain->currentIndex(), 2);
        QCOMPARE(shownRows(h).size(), 3);
        QCOMPARE(h.controller->session().countedTicks(), 0);
        QVERIFY(h.controller->filtering);
        QVERIFY(h.controller->btnHistory.isEnabled());

        h.controller->doBack(nullptr);
        QCOMPARE(h.window->ui.tabMain->currentIndex(), 0);
    }

    void filterWithNothingSelectedOnlyAlerts()
    {
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), records(2));
        h.controller->loadFromRecord(0);
        h.writeHomeFile(QStringLiteral("halvorix.txt"), records(4));
        h.controller->filterID = QStringLiteral("kept");
        h.controller->filtering = true;
        h.systemLogLines.clear();
        QCOMPARE(h.controller->cbDeviceID.indexOfSelectedItem(), -1);

        h.controller->doFilter(h.controller->btnFilter.widget());
        QCOMPARE(h.alerts.asked.size(), 1);
        QCOMPARE(h.alerts.asked[0].title, QStringLiteral("Halvorix"));
        QCOMPARE(h.alerts.asked[0].message, QStringLiteral("You need to select an item before clicking Filter."));
        QCOMPARE(h.alerts.asked[0].alternateButton, QString());
        QCOMPARE(shownRows(h).size(), 2);
        QCOMPARE(h.controller->filterID, QStringLiteral("kept"));
        QVERIFY(h.controller->filtering);
        QVERIFY(h.systemLogLines.isEmpty());
    }

    // A chosen device is recorded and logged at any level; the list still shows every record.
    void filterRecordsTheChoice_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("logged");
        QTest::newRow("all") << 0 << "" << false << "Trying to filter by ALL";
        QTest::newRow("one device") << 1 << "12345" << true << "Trying to filter by:12345";
    }
    void filterRecordsTheChoice()
    {
        QFETCH(int, index);
        QFETCH(QString, id);
        QFETCH(bool, on);
        QFETCH(QString, logged);
        AppHarness h;
        h.start();
        h.controller->mycArray = {QStringLiteral("ALL"), QStringLiteral("12345")};
        h.window->ui.cbDeviceID->addItems(h.controller->mycArray);
        h.controller->cbDeviceID.selectItemAtIndex(index);
        h.writeHomeFile(QStringLiteral("halvorix.txt"), records(4));
        h.controller->filterID = QStringLiteral("before");
        h.controller->filtering = !on;
        debug = 0;
        h.systemLogLines.clear();

        h.controller->doFilter(h.controller->btnFilter.widget());
        QVERIFY(h.alerts.asked.isEmpty());
        QCOMPARE(h.controller->filterID, id);
        QCOMPARE(h.controller->filtering, on);
        QCOMPARE(h.systemLogLines, QStringList{logged});
        QCOMPARE(shownRows(h).size(), 4);
    }
};

QTEST_MAIN(TestHistoryPage)
#include "test_history_page.moc"
