// The history page against a real window: the list from the history file, the amplifier-name
// lookup, opening the page, the device filter, the record's fields, the story and the export.
#include "controller/HistoryExport.h"
#include "history/HistoryPanel.h"
#include "history/HistoryRecord.h"
#include "support/AppHarness.h"

#include <QAbstractItemModel>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListView>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QValueAxis>

namespace {

// Builds one 24-field history line: time, serial, version, name, notes, then eight bias values,
// two fault current limits, fault time, threshold and seven counters that stay zero. The time is
// the same for every record, so tests built on it tell records apart by serial, name and position
// only.
QByteArray record(int serial, const QString &name, const QString &notes = QStringLiteral("note"))
{
    // The three-argument form of arg() fills %1 to %3 in one pass, so a percent sign inside a name
    // or note is not taken for another placeholder.
    return QStringLiteral("2024-05-06 07:08:09 +0000|%1|3|%2|%3|40|41|42|43|21|22|23|24|10|100|1|50|0|0|0|0|0|0|0\n")
        .arg(QString::number(serial), name, notes)
        .toUtf8();
}

// The window holds a module with this serial number, as after a read.
void holdModule(AppHarness &h, int serial)
{
    EepromImage image = h.controller->session().knowledge().image();
    for (int i = 0; i < 3; ++i)
        image[0x1A + i] = std::uint32_t((serial >> (8 * (2 - i))) & 0xFF);
    h.controller->session().loadImage(image);
}

// Serials count up from firstSerial while names count from 0, so with the default start serial
// 1299 belongs to "Amp 299". The first line of the file stands for the newest record.
QByteArray records(int count, int firstSerial = 1000)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += record(firstSerial + i, QStringLiteral("Amp %1").arg(i));
    return text;
}

// The row shown when the history has no records to list. Its ID is 100, which is why the lookup
// finds the name "Default" for a module with serial 100 and leaves the name alone for other
// serials.
const QString kDefaultEntry = QStringLiteral(
    "000. 2011-01-01 00:00:00 ID:(100) Amp:(Default) Notes: (Default Values) "
    "Bias Current Audio: (30,30,30,30) Bias Current Idle: (30,30,30,30) "
    "Fault Current: (10-100) Fault Time: (1) Audio Threshold: (50) ");

// Like record(), but with the parts that the device list, the story and the export depend on left
// open. The first bias is text so that a value such as "4x" can be put in. The counters argument
// must carry seven values with six bars between them, or the line no longer has 24 fields.
QByteArray rec(const char *time, int serial, const QByteArray &name, const QByteArray &bias1 = "40",
               const QByteArray &counters = "0|0|0|0|0|0|0", const QByteArray &end = "\n")
{
    return QByteArray(time) + " +0000|" + QByteArray::number(serial) + "|3|" + name + "|note|" + bias1
           + "|41|42|43|21|22|23|24|10|100|1|50|" + counters + end;
}

// Three benches' amplifiers, with a short, a damaged and a CRLF line among them (line numbers
// in the comments).
QByteArray benchHistory()
{
    return rec("2024-03-01 10:00:00", 555, "Studio amp", "44", "120|80|40|1|0|0|2", "\r\n") // 0
           + rec("2024-02-01 10:00:00", 777, "Bass rig")                                     // 1
           + "2024-01-20 09:00:00 +0000|555|3\n"                                // 2: three fields
           + rec("2024-01-15 10:00:00", 555, "Old name", "4x")                  // 3
           + "garbage line without bars\n"                                      // 4
           + rec("2023-11-01 10:00:00", 888, "Practice amp")                    // 5
           + rec("2023-12-01 10:00:00", 555, "Older", "38", "100|70|30|0|0|0|1") // 6
           + rec("2023-10-01 10:00:00", 777, "Bass rig, old")                   // 7
           + rec("2023-09-01 10:00:00", 100, "Default")                         // 8
           + "\n" + rec("2023-09-01 10:00:00", 999, "Never counted");
}

QStringList comboItems(const AppHarness &h)
{
    QStringList items;
    for (int i = 0; i < h.history().filter().cbDeviceID.comboBox()->count(); ++i)
        items.append(h.history().filter().cbDeviceID.comboBox()->itemText(i));
    return items;
}

// Reads the rows through the list view's model, so a row counts as shown only when it has reached
// the view. listing() compares this with the controller's own aBuffer.
QStringList shownRows(const AppHarness &h)
{
    const QAbstractItemModel *model = h.history().tableView.listView()->model();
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
        QTest::newRow("serial compared whole") << records(3) << "100" << 3 << "002. " << "Before";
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
        holdModule(h, serial.toInt());
        h.field("txtAmpName").setStringValue(QStringLiteral("Before"));
        h.controller->history().loadFromRecord(0);

        const QStringList rows = shownRows(h);
        QCOMPARE(rows, h.controller->history().rows().entries());
        QCOMPARE(rows.size(), count);
        QVERIFY2(rows.last().startsWith(lastPrefix), qPrintable(rows.last()));
        QVERIFY(rows.first().startsWith(QStringLiteral("000. ")));
        QCOMPARE(h.field("txtAmpName").stringValue(), ampName);
        QCOMPARE(h.readHomeFile(QStringLiteral("halvorix.txt")), file); // listing never writes
    }

    void missingFileListsTheDefaultRecord()
    {
        AppHarness h;
        h.start();
        QVERIFY(QFile::remove(h.homeFile(QStringLiteral("halvorix.txt"))));
        holdModule(h, 100);
        h.controller->history().loadFromRecord(0);
        QCOMPARE(shownRows(h), QStringList{kDefaultEntry});
        QCOMPARE(h.field("txtAmpName").stringValue(), QStringLiteral("Default"));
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
        holdModule(h, 100);
        h.controller->history().loadFromRecord(0);
        const QStringList before = shownRows(h);
        QCOMPARE(before.size(), 3);

        h.writeHomeFile(QStringLiteral("halvorix.txt"), file);
        h.field("txtAmpName").setStringValue(QStringLiteral("Kept"));
        h.controller->history().loadFromRecord(0);
        QCOMPARE(shownRows(h), before);
        QCOMPARE(h.field("txtAmpName").stringValue(), QStringLiteral("Kept"));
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
        h.controller->setDiagnosticLevels({level, 0});
        // Lines logged during the start are dropped, leaving only those from the load.
        h.systemLogLines.clear();
        h.controller->history().loadFromRecord(0);
        const QString path = h.homeFile(QStringLiteral("halvorix.txt"));
        QCOMPARE(h.systemLogLines.contains(QStringLiteral("Loading(3): Records from %1\n").arg(path)), logged);
        // The quoted line is the second record, number 1 counting from 0, without its line end,
        // hence chopped(1).
        QCOMPARE(h.systemLogLines.contains(QStringLiteral("Loading(3.3): num:[1] line [%1]\n")
                                               .arg(QString::fromUtf8(record(1001, "Amp 1").chopped(1)))),
                 logged);
        // The path is remembered at either level; only the messages depend on it.
        QCOMPARE(h.controller->session().files().historyFile, path);
    }

    // Newest first, and a long entry wraps inside the list instead of running off to the side.
    void listIsReadable()
    {
        AppHarness h;
        h.start();
        // A narrow window makes a full entry longer than the list is wide, so the entry has to
        // wrap for the checks below to hold.
        h.window->resize(640, 480);
        h.writeHomeFile(QStringLiteral("halvorix.txt"), record(1, "Newest") + records(4));
        h.controller->history().loadFromRecord(0);
        h.window->ui.tabMain->setCurrentIndex(2);
        QListView *list = h.history().tableView.listView();
        // Item rectangles mean something only after the window has been shown and laid out, so the
        // test waits for that before measuring.
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        QCoreApplication::processEvents();

        QVERIFY(shownRows(h).first().contains(QStringLiteral("Amp:(Newest)")));
        const QRect first = list->visualRect(list->model()->index(0, 0));
        const int lineHeight = list->fontMetrics().height();
        QVERIFY2(first.width() <= list->viewport()->width(),
                 qPrintable(QStringLiteral("entry %1 px wide in %2 px").arg(first.width()).arg(list->viewport()->width())));
        // Two line heights at least show that the entry wrapped; the width check alone would also
        // pass for an entry that was cut short.
        QVERIFY2(first.height() >= 2 * lineHeight,
                 qPrintable(QStringLiteral("entry %1 px high, line %2 px").arg(first.height()).arg(lineHeight)));
        // The second entry starts below the first, so the list makes room for the wrapped height
        // and the texts do not overlap.
        QVERIFY(list->visualRect(list->model()->index(1, 0)).top() >= first.bottom());
    }

    void historyOpensTheListPage()
    {
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), records(3));
        h.controller->session().readBack().waitToReadBack();
        h.controller->session().readBack().tick();
        h.button("btnHistory").setEnabled(false);
        QElapsedTimer clock;
        clock.start();
        HistoryPanel *panel = h.controller->history().historyPanel();
        QVERIFY2(!panel->findChild<QTableWidget *>(), "the record's views are made when the page is first shown");
        h.controller->history().doHistory(h.button("btnHistory").widget());
        QVERIFY(clock.elapsed() >= 1000);
        const auto *record = panel->findChild<QTableWidget *>(QStringLiteral("historyRecord"));
        QVERIFY(record && record->isVisible());
        QCOMPARE(record->accessibleName(), QStringLiteral("Fields of the selected record"));
        QCOMPARE(h.window->ui.tabMain->currentIndex(), 2);
        QCOMPARE(shownRows(h).size(), 3);
        QCOMPARE(h.controller->session().readBack().countedTicks(), 0);
        QVERIFY(h.button("btnHistory").isEnabled());

        h.controller->history().doBack(nullptr);
        QCOMPARE(h.window->ui.tabMain->currentIndex(), 0);
    }

    void filterWithNothingSelectedOnlyAlerts()
    {
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), records(2));
        h.controller->history().loadFromRecord(0);
        h.writeHomeFile(QStringLiteral("halvorix.txt"), records(4));
        h.controller->history().filter().serial = QStringLiteral("kept");
        h.systemLogLines.clear();
        QCOMPARE(h.controller->history().filter().cbDeviceID.indexOfSelectedItem(), -1);

        h.controller->history().doFilter(h.controller->history().btnFilter.widget());
        QCOMPARE(h.alerts.asked.size(), 1);
        QCOMPARE(h.alerts.asked[0].title, QStringLiteral("Halvorix"));
        QCOMPARE(h.alerts.asked[0].message, QStringLiteral("You need to select an item before clicking Filter."));
        QCOMPARE(h.alerts.asked[0].alternateButton, QString());
        QCOMPARE(shownRows(h).size(), 2);
        QCOMPARE(h.controller->history().filter().serial, QStringLiteral("kept"));
        QVERIFY(h.systemLogLines.isEmpty());
    }

    // The device list: every serial number once with its newest name, the connected module's
    // first, after an entry for all devices; nothing is chosen until the technician chooses.
    void deviceListFromTheWholeHistory()
    {
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), benchHistory());
        QSignalSpy scanned(h.controller.get(), &HalvorixAppDelegate::historyScanned);
        h.controller->history().doRefresh2(nullptr);
        QVERIFY(h.controller->history().historyScanRunning());
        QCOMPARE(h.controller->history().historyScanLabel()->text(), QStringLiteral("Reading the history…"));
        QVERIFY(scanned.wait());
        QCOMPARE(comboItems(h), (QStringList{"All modules", "555 - Studio amp", "777 - Bass rig", "888 - Practice amp", "100 - Default"}));
        QCOMPARE(h.controller->history().filter().cbDeviceID.indexOfSelectedItem(), -1);
        QCOMPARE(h.history().filter().cbDeviceID.comboBox()->placeholderText(), QStringLiteral("Choose a module"));
        QCOMPARE(h.controller->history().historyScanLabel()->text(), QString());

        // A pending choice survives the next walk.
        h.controller->history().filter().cbDeviceID.selectItemAtIndex(2);
        h.controller->history().doRefresh2(nullptr);
        QVERIFY(scanned.wait());
        QCOMPARE(h.controller->history().filter().cbDeviceID.indexOfSelectedItem(), 2);
    }

    // Filter narrows to the chosen device's records, newest first; Refresh keeps the filter;
    // all devices shows the file's first lines again. The choice is logged at any level.
    void filterNarrowsTheList()
    {
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), benchHistory());
        QSignalSpy scanned(h.controller.get(), &HalvorixAppDelegate::historyScanned);
        h.controller->history().doRefresh2(nullptr);
        QVERIFY(scanned.wait());
        h.controller->setDiagnosticLevels({0, 0});
        h.systemLogLines.clear();

        h.controller->history().filter().cbDeviceID.selectItemAtIndex(1); // 555
        h.controller->history().doFilter(h.controller->history().btnFilter.widget());
        QVERIFY(scanned.wait());
        QCOMPARE(h.controller->history().filter().serial, QStringLiteral("555"));
        QCOMPARE(h.systemLogLines, QStringList{QStringLiteral("Trying to filter by:555")});
        QStringList rows = shownRows(h);
        QCOMPARE(rows.size(), 4);
        for (const QString &row : rows)
            QVERIFY2(row.contains(QStringLiteral("ID:(555)")), qPrintable(row));
        QVERIFY(rows[0].startsWith(QStringLiteral("000. 2024-03-01")));
        QCOMPARE(h.controller->history().rows().lines(), (QList<int>{0, 2, 3, 6}));

        // A record written meanwhile is in the refreshed list, and the rows follow its lines.
        h.writeHomeFile(QStringLiteral("halvorix.txt"), rec("2024-04-01 10:00:00", 555, "Studio amp") + benchHistory());
        h.controller->history().doRefresh2(nullptr);
        QVERIFY(scanned.wait());
        QCOMPARE(shownRows(h).size(), 5);
        QCOMPARE(h.controller->history().rows().lines(), (QList<int>{0, 1, 3, 4, 7}));

        h.systemLogLines.clear();
        h.controller->history().filter().cbDeviceID.selectItemAtIndex(0);
        h.controller->history().doFilter(h.controller->history().btnFilter.widget());
        QCOMPARE(h.systemLogLines, QStringList{QStringLiteral("Trying to filter by ALL")});
        QCOMPARE(h.controller->history().filter().serial, QString());
        QCOMPARE(shownRows(h).size(), 10); // up to the empty line, as always
        QVERIFY(scanned.wait());
        QCOMPARE(shownRows(h).size(), 10);
    }

    // The selected row's 24 fields beside the list, named from the field table; a short line
    // shows what it has.
    void selectedRecordShowsEveryField()
    {
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), benchHistory());
        QSignalSpy scanned(h.controller.get(), &HalvorixAppDelegate::historyScanned);
        h.controller->history().doRefresh2(nullptr);
        QVERIFY(scanned.wait());
        h.controller->history().filter().cbDeviceID.selectItemAtIndex(1);
        h.controller->history().doFilter(nullptr);
        QVERIFY(scanned.wait());

        const QTableWidget *table = h.controller->history().historyPanel()->recordTable();
        QCOMPARE(table->rowCount(), 24);
        QCOMPARE(table->columnCount(), 2); // a value with its unit
        QCOMPARE(table->item(FieldBiasIdle1, 0)->text(), QStringLiteral("Idle bias current, tube 1"));

        h.controller->history().tableView.selectRow(0);
        QTRY_COMPARE(table->item(FieldAmpName, 1)->text(), QStringLiteral("Studio amp"));
        QCOMPARE(table->item(FieldFaultCount1 + 3, 1)->text(), QStringLiteral("2")); // CRLF line end dropped
        QCOMPARE(table->item(FieldTotalHours, 1)->text(), QStringLiteral("120 h"));
        QCOMPARE(table->item(FieldBiasIdle1, 1)->text(), QStringLiteral("21 mA"));

        h.controller->history().tableView.selectRow(1); // line 2: three fields
        QTRY_VERIFY(h.controller->history().historyPanel()->recordNote()->text().contains(QStringLiteral("Line 3 ")));
        QVERIFY(h.controller->history().historyPanel()->recordNote()->text().contains(QStringLiteral("3 fields of 24")));
        QCOMPARE(table->item(FieldTime, 1)->text(), QStringLiteral("2024-01-20 09:00:00 +0000"));
        QCOMPARE(table->item(FieldVersion, 1)->text(), QStringLiteral("3"));
        QCOMPARE(table->item(FieldAmpName, 1)->text(), QString());
    }

    // The chosen device's story, one group of values at a time: a line per tube or counter
    // (a record without the value ends a run of its line; one legend entry per line), a point
    // per record, every point inside the axes, the skipped lines counted under the chart. The
    // chart is made when its tab is first shown and then shows the story given before.
    void storyChartOfTheChosenDevice()
    {
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), benchHistory());
        QSignalSpy scanned(h.controller.get(), &HalvorixAppDelegate::historyScanned);
        h.controller->history().doRefresh2(nullptr);
        QVERIFY(scanned.wait());
        h.controller->history().filter().cbDeviceID.selectItemAtIndex(1);
        h.controller->history().doFilter(nullptr);
        QVERIFY(scanned.wait());
        HistoryPanel *panel = h.controller->history().historyPanel();
        QVERIFY2(!panel->findChild<QChartView *>(), "the chart is made when its tab is first shown");
        h.window->ui.tabMain->setCurrentIndex(2);
        panel->tabs()->setCurrentIndex(1);
        auto *view = panel->findChild<QChartView *>(QStringLiteral("historyStory"));
        auto *groups = panel->findChild<QComboBox *>(QStringLiteral("historyStoryGroup"));
        QVERIFY(view && groups);
        QVERIFY(!view->accessibleName().isEmpty());
        QStringList groupNames;
        for (int i = 0; i < groups->count(); ++i)
            groupNames.append(groups->itemText(i));
        // Named as the value table names the values: a tube's four by their quantity.
        QCOMPARE(groupNames, (QStringList{"Bias current with audio (mA)", "Idle bias current (mA)", "Hours (h)",
                                          "Fault counter", "Fault current limits (mA)"}));

        struct Line {
            int group;
            const char *name;
            QList<int> runs; // the number of points of each run
        };
        const Line expected[] = {
            {0, "Tube 1", {1, 1}}, // "4x": a gap
            {0, "Tube 2", {3}},
            {1, "Tube 1", {3}},
            {2, "Total service hours", {1, 1}}, // zero counters: a gap
            {2, "Idle hours", {1, 1}},
            {3, "Tube 4", {1, 1}},
            {4, "Fault current maximum", {3}},
        };
        for (int group = 0; group < groups->count(); ++group) {
            groups->setCurrentIndex(group);
            QChart *chart = view->chart();
            const auto *time = qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).value(0));
            const auto *values = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).value(0));
            QVERIFY(time && values);
            // The legend below the chart: one entry per line, however many runs it has.
            QStringList names;
            for (const QLabel *label : panel->findChild<QWidget *>(QStringLiteral("historyStoryLegend"))->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    names.append(label->text());
            QStringList lineNames;
            for (QAbstractSeries *series : chart->series())
                if (!lineNames.contains(series->name()))
                    lineNames.append(series->name());
            QCOMPARE(names, lineNames);
            int points = 0;
            for (QAbstractSeries *series : chart->series()) {
                const auto *line = static_cast<QLineSeries *>(series);
                QVERIFY(line->pointsVisible());
                for (const QPointF &p : line->points()) {
                    ++points;
                    const QString where = QStringLiteral("group %1, %2 at (%3, %4): axes %5-%6, %7-%8")
                                              .arg(group)
                                              .arg(line->name())
                                              .arg(p.x())
                                              .arg(p.y())
                                              .arg(time->min().toMSecsSinceEpoch())
                                              .arg(time->max().toMSecsSinceEpoch())
                                              .arg(values->min())
                                              .arg(values->max());
                    QVERIFY2(time->min().toMSecsSinceEpoch() < p.x() && p.x() < time->max().toMSecsSinceEpoch(), qPrintable(where));
                    QVERIFY2(values->min() <= p.y() && p.y() < values->max(), qPrintable(where));
                }
            }
            QVERIFY2(points > 0, qPrintable(groups->itemText(group)));
            for (const Line &want : expected) {
                if (want.group != group)
                    continue;
                QList<int> runs;
                for (QAbstractSeries *series : chart->series())
                    if (series->name() == QLatin1String(want.name))
                        runs.append(int(static_cast<QLineSeries *>(series)->count()));
                QCOMPARE(runs, want.runs);
            }
        }
        QVERIFY2(panel->storyNote()->text().contains(QStringLiteral("3 records. 1 line could not be read")),
                 qPrintable(panel->storyNote()->text()));

        // Another device keeps the chosen group; no device, an empty chart.
        groups->setCurrentIndex(1);
        h.controller->history().filter().cbDeviceID.selectItemAtIndex(2);
        h.controller->history().doFilter(nullptr);
        QVERIFY(scanned.wait());
        QCOMPARE(groups->currentIndex(), 1);
        QVERIFY(!view->chart()->series().isEmpty());
        h.controller->history().filter().cbDeviceID.selectItemAtIndex(0);
        h.controller->history().doFilter(nullptr);
        QVERIFY(scanned.wait());
        QVERIFY(view->chart()->series().isEmpty());
    }

    // The value axis is fitted to the data with a margin: a record's 10 mA and 1234 hours are
    // inside it, not on or off its edge; the time labels of records an hour apart show the hour.
    void storyAxesFitTheData()
    {
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"),
                        rec("2024-03-01 11:00:00", 555, "Amp", "10", "1234|800|434|0|0|0|2")
                            + rec("2024-03-01 10:00:00", 555, "Amp", "12", "1230|798|432|0|0|0|1"));
        QSignalSpy scanned(h.controller.get(), &HalvorixAppDelegate::historyScanned);
        h.controller->history().doRefresh2(nullptr);
        QVERIFY(scanned.wait());
        h.controller->history().filter().cbDeviceID.selectItemAtIndex(1);
        h.controller->history().doFilter(nullptr);
        QVERIFY(scanned.wait());
        h.window->ui.tabMain->setCurrentIndex(2);
        HistoryPanel *panel = h.controller->history().historyPanel();
        panel->tabs()->setCurrentIndex(1);
        auto *view = panel->findChild<QChartView *>(QStringLiteral("historyStory"));
        QVERIFY(view);
        const struct {
            int group;
            double lowest, highest;
        } cases[] = {{0, 10, 43}, {2, 432, 1234}};
        for (const auto &c : cases) {
            panel->storyChart()->setGroup(c.group);
            const auto *values = qobject_cast<QValueAxis *>(view->chart()->axes(Qt::Vertical).value(0));
            QVERIFY(values->min() < c.lowest);
            QVERIFY(values->max() > c.highest);
            QVERIFY(values->max() < c.highest * 2);
        }
        const auto *time = qobject_cast<QDateTimeAxis *>(view->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY2(time->format().contains(QStringLiteral("HH:mm")), qPrintable(time->format()));

        // Over a point, the record's time and value.
        panel->storyChart()->setGroup(2);
        h.window->resize(1000, 760);
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        auto *hours = static_cast<QLineSeries *>(view->chart()->series().value(0));
        QVERIFY(hours);
        const QPoint at = view->mapFromScene(view->chart()->mapToPosition(hours->at(1), hours));
        for (const QPoint &p : {at + QPoint(12, 12), at}) {
            QMouseEvent move(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
        }
        QTRY_COMPARE(view->toolTip(), QStringLiteral("2024-03-01 11:00:00 UTC\nTotal service hours: 1234 h"));
    }

    // File > Export History writes the filtered device's records, or all of them, and says how
    // many lines it left out.
    void exportFromTheWindow()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.window->findChild<QAction *>(QStringLiteral("actionExportHistory")));
        QCOMPARE(h.window->ui.menuFile->actions().first()->objectName(), QStringLiteral("actionExportHistory"));
        h.writeHomeFile(QStringLiteral("halvorix.txt"), benchHistory());
        const QString path = h.homeFile(QStringLiteral("export.csv"));
        QSignalSpy exported(h.controller.get(), &HalvorixAppDelegate::historyExported);

        // The export reports in the status bar; the module's message field keeps what it says.
        const QString message = h.feedback().txtMessage.stringValue();
        const QLabel *report = h.history().exporter().label();
        QVERIFY(h.window->statusBar()->isAncestorOf(report));
        QFuture<CsvExport> done = h.controller->history().exporter().exportTo(path);
        QVERIFY(exported.wait());
        QCOMPARE(done.result().written, 7);
        QCOMPARE(report->text(),
                 QStringLiteral("Exported 7 records to %1. Left out: line 3 (not a record of 24 fields), line 5 (not a "
                                "record of 24 fields).")
                     .arg(path));
        QCOMPARE(h.feedback().txtMessage.stringValue(), message);
        QCOMPARE(h.readHomeFile(QStringLiteral("export.csv")).count("\r\n"), 8);

        h.controller->history().filter().serial = QStringLiteral("888");
        done = h.controller->history().exporter().exportTo(path);
        QVERIFY(exported.wait());
        QCOMPARE(report->text(), QStringLiteral("Exported 1 record to %1.").arg(path));
        QVERIFY(h.readHomeFile(QStringLiteral("export.csv")).contains("Practice amp"));
        QVERIFY(!h.readHomeFile(QStringLiteral("export.csv")).contains("Studio amp"));

        done = h.controller->history().exporter().exportTo(h.homeFile(QStringLiteral("missing/export.csv")));
        QVERIFY(exported.wait());
        QCOMPARE(h.alerts.asked.size(), 1);
        QVERIFY(h.alerts.asked[0].message.startsWith(QStringLiteral("Could not export the history to ")));
        QCOMPARE(report->text(), QStringLiteral("The history was not exported."));
        QCOMPARE(h.feedback().txtMessage.stringValue(), message);
    }

    // File > Export History asks for the file through the window's chooser, offering a name
    // that says whose records go out: Cancel writes nothing, a file chosen gets the export.
    void exportAsksWhereToWrite()
    {
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), benchHistory());
        QSignalSpy exported(h.controller.get(), &HalvorixAppDelegate::historyExported);
        QAction *action = h.window->findChild<QAction *>(QStringLiteral("actionExportHistory"));
        const QString filter = QStringLiteral("CSV files (*.csv);;All files (*)");

        action->trigger(); // cancelled
        QCOMPARE(h.alerts.savesAsked.size(), 1);
        QCOMPARE(h.alerts.savesAsked[0].title, QStringLiteral("Export History"));
        QCOMPARE(h.alerts.savesAsked[0].suggested, QDir::home().filePath(QStringLiteral("halvorix-history.csv")));
        QCOMPARE(h.alerts.savesAsked[0].filter, filter);
        QTest::qWait(100);
        QCOMPARE(exported.size(), 0);
        QCOMPARE(QDir(h.home.path()).entryList({QStringLiteral("*.csv")}, QDir::Files), QStringList());

        const QString path = h.homeFile(QStringLiteral("chosen.csv"));
        h.alerts.filesChosen = {path};
        action->trigger();
        QVERIFY(exported.wait());
        QCOMPARE(h.readHomeFile(QStringLiteral("chosen.csv")).count("\r\n"), 8);
        QCOMPARE(h.history().exporter().label()->text().left(20), QStringLiteral("Exported 7 records t"));

        h.controller->history().filter().serial = QStringLiteral("888");
        action->trigger(); // cancelled
        QCOMPARE(h.alerts.savesAsked.last().title, QStringLiteral("Export the History of 888"));
        QCOMPARE(h.alerts.savesAsked.last().suggested, QDir::home().filePath(QStringLiteral("halvorix-history-888.csv")));
        QCOMPARE(h.readHomeFile(QStringLiteral("chosen.csv")).count("\r\n"), 8); // left as it was
        QVERIFY(h.alerts.asked.isEmpty());
    }

    // The walk runs off the main thread: the window goes on answering while a large history
    // is read, and the label says a walk is running.
    void scanLeavesTheWindowAnswering()
    {
        AppHarness h;
        h.start();
        QByteArray big;
        const QByteArray line = rec("2024-05-06 07:08:09", 4321, "Big");
        big.reserve(line.size() * 200000);
        for (int i = 0; i < 200000; ++i)
            big += line;
        h.writeHomeFile(QStringLiteral("halvorix.txt"), big);
        QSignalSpy scanned(h.controller.get(), &HalvorixAppDelegate::historyScanned);
        int ticksWhileRunning = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ticksWhileRunning += h.controller->history().historyScanRunning(); });
        timer.start(0); // each pass of the event loop, so a scan that is over quickly still counts one
        h.controller->history().doRefresh2(nullptr);
        QVERIFY(h.controller->history().historyScanRunning());
        QVERIFY(!h.controller->history().historyScanLabel()->isHidden());
        QVERIFY(scanned.wait(30000));
        QVERIFY2(ticksWhileRunning >= 1, qPrintable(QString::number(ticksWhileRunning)));
        QCOMPARE(comboItems(h), (QStringList{"All modules", "4321 - Big"}));
    }
};

// Supplies main() with the QApplication that widgets need. The .moc file is included below because
// a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestHistoryPage)
#include "test_history_page.moc"
