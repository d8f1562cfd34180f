// Renders each page of the window to a PNG for the documentation, when HALVORIX_SCREENSHOT_DIR
// names a folder; otherwise skips. The pages run on the simulator of the build that renders
// them; the start page names the installed programmer instead, so no machine's folders show.
#include "controller/ReportActions.h"
#include "history/HistoryPanel.h"
#include "report/ShopSettings.h"
#include "support/AppHarness.h"

#include <QLabel>
#include <QSplitter>
#include <QTimeZone>
#include <QtTest>

class ScreenshotTest : public QObject
{
    Q_OBJECT
private slots:
    void pages()
    {
        const QString dir = qEnvironmentVariable("HALVORIX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("HALVORIX_SCREENSHOT_DIR is not set");
        AppHarness h;
        h.start();
        QLabel *programmer = h.window->ui.lblProgrammer;
        QVERIFY2(programmer->text().contains(HALVORIX_SIM_PATH), qPrintable(programmer->text()));
        programmer->setText(programmer->text().replace(HALVORIX_SIM_PATH, QStringLiteral("/usr/bin/pk2cmd")));
        QLabel *check = h.window->ui.lblProgrammerCheck;
        // The version query's answer names the simulator's path too: replaced once it is there.
        QVERIFY(h.waitUntil([&] { return check->text().startsWith(u"Programmer found"); }));
        check->setText(check->text().replace(HALVORIX_SIM_PATH, QStringLiteral("/usr/bin/pk2cmd")));
        h.window->resize(1000, 760);
        // The labels' new texts are laid out by posted layout requests, as the event loop would.
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        QVERIFY(h.window->grab().save(dir + "/start-page.png"));
        QVERIFY(h.connectModule());
        QVERIFY(h.window->grab().save(dir + "/device-page.png"));

        // An update waiting for its read-back: the status bar's busy indicator. The build's own
        // editor throughout, as the README says (the restricted one wants tube 1's type).
        h.tubeType(0).selectItemAtIndex(1);
        h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
        h.controller->device().doSave(h.button("btnSave").widget());
        QVERIFY(h.waitForRun());
        QVERIFY(h.window->grab().save(dir + "/busy-indicator.png"));
        QVERIFY(h.waitForRun());

        // A read that failed: the programmer's words and the hint of what to check.
        AppHarness::setFault(QStringLiteral("vdd-error"));
        QVERIFY(h.connectModule());
        AppHarness::setFault({});
        QVERIFY(!h.window->ui.lblHint->text().isEmpty());
        QVERIFY(h.window->grab().save(dir + "/hint.png"));
        QVERIFY(h.connectModule());
        // The history page once the walk of the file has listed the devices and the page has
        // been laid out, as a technician sees it a moment after opening it.
        QSignalSpy scanned(h.controller.get(), &HalvorixAppDelegate::historyScanned);
        h.controller->history().doHistory(h.button("btnHistory").widget());
        QVERIFY(scanned.count() > 0 || scanned.wait());
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        QVERIFY(h.window->grab().save(dir + "/history-page.png"));
    }

    // The history's chart of one amplifier: a dozen services over a year, the panel widened.
    void chart()
    {
        const QString dir = qEnvironmentVariable("HALVORIX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("HALVORIX_SCREENSHOT_DIR is not set");
        AppHarness h;
        h.start();
        QByteArray history;
        for (int i = 11; i >= 0; --i) {
            const QDateTime when = QDateTime(QDate(2026, 1, 5), QTime(9, 30), QTimeZone::utc()).addDays(i * 29);
            history += when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8()
                       + QStringLiteral(" +0000|4711|3|Stage amp|service|%1|%2|%3|%4|20|21|22|23|10|100|1|50|%5|%6|%7|%8|0|1|%9\n")
                             .arg(30 + i % 3).arg(31 - i % 2).arg(29 + i % 4).arg(30)
                             .arg(100 * i + 34).arg(60 * i + 20).arg(40 * i + 14).arg(i / 4).arg(i / 6)
                             .toUtf8();
        }
        h.writeHomeFile(QStringLiteral("halvorix.txt"), history);
        h.window->resize(1000, 760);
        QSignalSpy scanned(h.controller.get(), &HalvorixAppDelegate::historyScanned);
        h.controller->history().doRefresh2(nullptr);
        QVERIFY(scanned.wait());
        h.controller->history().cbDeviceID.selectItemAtIndex(1);
        h.controller->history().doFilter(nullptr);
        QVERIFY(scanned.wait());
        h.window->ui.tabMain->setCurrentIndex(2);
        HistoryPanel *panel = h.controller->history().historyPanel();
        panel->tabs()->setCurrentIndex(1);
        auto *split = h.window->findChild<QSplitter *>(QStringLiteral("historySplit"));
        QVERIFY(split);
        split->setSizes({360, 620});
        QVERIFY(panel->storyChart());
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        QVERIFY(h.window->grab().save(dir + "/history-chart.png"));
    }

    // The service report of a visit to a module with a year of services behind it, as PDF;
    // docs/service-report-1.png and -2.png are its pages:
    // pdftoppm -r 72 -png service-report.pdf docs/service-report
    void report()
    {
        const QString dir = qEnvironmentVariable("HALVORIX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("HALVORIX_SCREENSHOT_DIR is not set");
        AppHarness h;
        QVERIFY(writeShopDetails({QStringLiteral("Valve Shop Ltd"), QStringLiteral("1 Main Street\nTown"),
                                  QStringLiteral("Ann Example")},
                                 programSettingsFile()));
        QByteArray history;
        for (int i = 11; i >= 1; --i) {
            const QDateTime when = QDateTime(QDate(2026, 1, 5), QTime(9, 30), QTimeZone::utc()).addDays(i * 29);
            history += when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8()
                       + QStringLiteral(" +0000|12345|3|Stage amp|service %1|%2|%3|%4|30|25|25|25|25|10|100|1|50|%5|%6|%7|1|0|%8|0\n")
                             .arg(i).arg(30 + i % 3).arg(31 - i % 2).arg(29 + i % 4)
                             .arg(100 * i + 34).arg(55 * i + 61).arg(45 * i - 27).arg(i / 6)
                             .toUtf8();
        }
        h.writeHomeFile(QStringLiteral("halvorix.txt"), history);
        h.start();
        QVERIFY(h.connectModule());
        DevicePage &device = h.device();
        h.tubeType(0).selectItemAtIndex(1);
        h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
        h.field("txtNotes").setStringValue(QStringLiteral("New output tubes, bias set"));
        device.doSave(h.button("btnSave").widget());
        QVERIFY(AppHarness::waitUntil([&] {
            const auto &check = h.controller->session().backupsAndLog().lastCheck();
            return check && check->result != WriteCheck::Pending;
        }));
        ReportActions &reports = *h.controller->findChild<ReportActions *>();
        const std::optional<ServiceReport> report = reports.currentReport();
        QVERIFY(report);
        QVERIFY(reports.saveReportPdf(*report, dir + "/service-report.pdf"));
    }
};

QTEST_MAIN(ScreenshotTest)
#include "test_screenshots.moc"
