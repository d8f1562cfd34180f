// The history before a module is read: File > Browse History… and the start page's History
// button show the history page, a service report can be made for any serial it holds, and Back
// returns to the start page.
#include "support/AppHarness.h"

#include "controller/ReportActions.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int kStartPage = 1;
constexpr int kHistoryPage = 2;

QByteArray rec(const char *time, int serial, const QByteArray &name)
{
    return QByteArray(time) + " +0000|" + QByteArray::number(serial) + "|3|" + name
           + "|note|40|41|42|43|21|22|23|24|10|100|1|50|0|0|0|0|0|0|0\n";
}

} // namespace

class TestHistoryWithoutModule : public QObject
{
    Q_OBJECT
private slots:
    void browseAndReportWithoutAModule_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("File menu") << QStringLiteral("actionBrowseHistory");
        QTest::newRow("start page") << QStringLiteral("btnStartHistory");
    }
    void browseAndReportWithoutAModule()
    {
        QFETCH(QString, how);
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"),
                        rec("2024-03-01 10:00:00", 555, "Studio amp") + rec("2024-02-01 10:00:00", 777, "Bass rig"));
        QCOMPARE(h.controller->tabMain.indexOfSelectedTabViewItem(), kStartPage);
        QSignalSpy scanned(h.controller.get(), &HalvorixAppDelegate::historyScanned);
        if (auto *action = h.window->findChild<QAction *>(how))
            action->trigger();
        else
            h.window->findChild<QPushButton *>(how)->click();
        QCOMPARE(h.controller->tabMain.indexOfSelectedTabViewItem(), kHistoryPage);
        QVERIFY(scanned.wait());
        QCOMPARE(h.history().rows().count(), 2);
        QVERIFY(!h.history().btnRestore.isEnabled()); // nothing to write to
        QVERIFY(h.programmerCalls().isEmpty());

        // The report of a device chosen on the page, from the files alone.
        ReportActions &reports = *h.controller->findChild<ReportActions *>();
        h.history().tableView.selectRow(1);
        QCOMPARE(reports.reportSerial(), std::optional<int>(777));
        const std::optional<ServiceReport> report = reports.currentReport();
        QVERIFY(report);
        QVERIFY(report->ampName.contains(u"Bass rig"));

        h.history().doBack(nullptr);
        QCOMPARE(h.controller->tabMain.indexOfSelectedTabViewItem(), kStartPage);
    }
};

QTEST_MAIN(TestHistoryWithoutModule)
#include "test_history_without_module.moc"
