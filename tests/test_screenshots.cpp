// Renders each page of the window to a PNG for the documentation, when HALVORIX_SCREENSHOT_DIR
// names a folder; otherwise skips. HALVORIX_SCREENSHOT_LOOK renders them in another look
// (800x600, scale-1.5, dark), each file named with the look after its page's name;
// scripts/screenshots.sh renders every look. The pages run on the simulator of the build that
// renders them; the start page names the installed programmer instead, so no machine's folders
// show.
#include "controller/ReportActions.h"
#include "history/HistoryPanel.h"
#include "report/ShopSettings.h"
#include "support/AppHarness.h"
#include "support/WindowFit.h"
#include "ui/PlainText.h"
#include "ui/ProgrammerDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QSplitter>
#include <QStyleFactory>
#include <QTimeZone>
#include <QtTest>

namespace {

// A look: the window's size, the screen it is on, the scale it is drawn at, its palette.
struct Look {
    const char *name; // "" for the README's first screenshots, whose files carry no look
    QSize window;
    QSize screen;
    const char *scale;
    bool dark;
};

constexpr Look kLooks[] = {
    {"", {1000, 760}, {1920, 1080}, "1", false},
    {"800x600", {800, 600}, {1920, 1080}, "1", false},
    // The largest window a 1366x768 screen holds at that scale.
    {"scale-1.5", {910, 512}, {1366, 768}, "1.5", false},
    {"dark", {1000, 760}, {1920, 1080}, "1", true},
};

const Look *lookNamed(const QByteArray &name)
{
    for (const Look &look : kLooks)
        if (name == look.name)
            return &look;
    return nullptr;
}

const Look &look()
{
    static const Look *chosen = lookNamed(qgetenv("HALVORIX_SCREENSHOT_LOOK"));
    return *chosen;
}

// A dark palette of the kind a desktop's dark theme gives the program.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe8, 0xe8, 0xe8), disabled(0x80, 0x80, 0x80);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(0x5e, 0xa8, 0xff));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xb7));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    p.setColor(QPalette::Shadow, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// The folder the files go to; empty when none is asked for.
QString shotFolder() { return qEnvironmentVariable("HALVORIX_SCREENSHOT_DIR"); }

bool save(QWidget *widget, const char *page)
{
    const QString suffix = *look().name ? u'-' + QLatin1StringView(look().name) : QString();
    settleLayouts();
    return widget->grab().save(shotFolder() + u'/' + QLatin1StringView(page) + suffix + QStringLiteral(".png"));
}

// A year of services of one amplifier, newest first, with its serial and the notes' words.
QByteArray servicesOverAYear(const char *serial, int first)
{
    QByteArray history;
    for (int i = 11; i >= first; --i) {
        const QDateTime when = QDateTime(QDate(2026, 1, 5), QTime(9, 30), QTimeZone::utc()).addDays(i * 29);
        history += when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8()
                   + QStringLiteral(" +0000|%10|3|Stage amp|service %11|%1|%2|%3|%4|20|21|22|23|10|100|1|50|%5|%6|%7|%8|0|1|%9\n")
                         .arg(30 + i % 3).arg(31 - i % 2).arg(29 + i % 4).arg(30)
                         .arg(100 * i + 34).arg(60 * i + 20).arg(40 * i + 14).arg(i / 4).arg(i / 6)
                         .arg(QLatin1StringView(serial)).arg(i)
                         .toUtf8();
    }
    return history;
}

} // namespace

class ScreenshotTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (shotFolder().isEmpty())
            QSKIP("HALVORIX_SCREENSHOT_DIR is not set");
    }

    void pages()
    {
        const bool firstLook = !*look().name;
        AppHarness h;
        h.start();
        QLabel *programmer = h.window->ui.lblProgrammer;
        QCOMPARE(programmer->toolTip(), plainToolTip(QStringLiteral(HALVORIX_SIM_PATH)));
        programmer->setText(QStringLiteral("Programmer: /usr/bin/pk2cmd"));
        QLabel *check = h.window->ui.lblProgrammerCheck;
        // The version query's answer names the simulator's path too: replaced once it is there.
        QVERIFY(h.waitUntil([&] { return check->text().startsWith(u"Programmer found"); }));
        check->setText(check->text().replace(HALVORIX_SIM_PATH, QStringLiteral("/usr/bin/pk2cmd")));
        h.window->resize(look().window);
        QVERIFY(save(h.window.get(), "start-page"));
        QVERIFY(h.connectModule());
        QVERIFY(save(h.window.get(), "device-page"));

        if (firstLook) {
            // An update waiting for its read-back: the status bar's busy indicator. The build's own
            // editor throughout, as the README says (the restricted one wants tube 1's type).
            h.tubeType(0).selectItemAtIndex(1);
            h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
            h.controller->device().doSave(h.button("btnSave").widget());
            QVERIFY(h.waitForRun());
            QVERIFY(save(h.window.get(), "busy-indicator"));
            QVERIFY(h.waitForRun());

            // A read that failed: the programmer's words and the hint of what to check.
            AppHarness::setFault(QStringLiteral("vdd-error"));
            QVERIFY(h.connectModule());
            AppHarness::setFault({});
            QVERIFY(!h.window->ui.lblHint->text().isEmpty());
            QVERIFY(save(h.window.get(), "hint"));
            QVERIFY(h.connectModule());
        }
        // The history page once the walk of the file has listed the devices and the page has
        // been laid out, as a technician sees it a moment after opening it.
        QSignalSpy scanned(h.controller.get(), &HalvorixAppDelegate::historyScanned);
        h.controller->history().doHistory(h.button("btnHistory").widget());
        QVERIFY(scanned.count() > 0 || scanned.wait());
        QVERIFY(save(h.window.get(), "history-page"));

        // Settings > Programmer…, on the programmer the README's pages name.
        ProgrammerDialog dialog(QStringLiteral("/usr/bin/pk2cmd"),
                                {QStringLiteral("/usr/bin/pk2cmd"), programmer::ProgrammerSource::Installed},
                                h.controller->session().programmerQueue(), h.controller->alerts(), h.window.get());
        dialog.show();
        QVERIFY(h.waitUntil([&] { return !dialog.checkLabel()->text().startsWith(u"Checking"); }));
        QVERIFY(save(&dialog, "programmer-dialog"));
    }

    // The history's chart of one amplifier, a dozen services over a year, and the newest
    // record's fields.
    void chart()
    {
        AppHarness h;
        h.start();
        h.writeHomeFile(QStringLiteral("halvorix.txt"), servicesOverAYear("4711", 0));
        h.window->resize(look().window);
        QSignalSpy scanned(h.controller.get(), &HalvorixAppDelegate::historyScanned);
        h.controller->history().doRefresh2(nullptr);
        QVERIFY(scanned.wait());
        h.controller->history().filter().cbDeviceID.selectItemAtIndex(1);
        h.controller->history().doFilter(nullptr);
        QVERIFY(scanned.wait());
        h.window->ui.tabMain->setCurrentIndex(2);
        h.controller->history().tableView.selectRow(0);
        HistoryPanel *panel = h.controller->history().historyPanel();
        // The README's first chart has the panel widened; the other looks keep the page's split.
        auto *split = h.window->findChild<QSplitter *>(QStringLiteral("historySplit"));
        QVERIFY(split);
        if (!*look().name)
            split->setSizes({360, 620});
        QVERIFY(save(h.window.get(), "history-record"));
        panel->tabs()->setCurrentIndex(1);
        QVERIFY(panel->storyChart());
        QVERIFY(save(h.window.get(), "history-chart"));
    }

    // The service report of a visit to a module with a year of services behind it: its preview
    // and, in the first look, its PDF, whose pages docs/service-report-1.png and -2.png are:
    // pdftoppm -r 72 -png service-report.pdf docs/service-report
    void report()
    {
        AppHarness h;
        QVERIFY(writeShopDetails({QStringLiteral("Valve Shop Ltd"), QStringLiteral("1 Main Street\nTown"),
                                  QStringLiteral("Ann Example")},
                                 programSettingsFile()));
        h.writeHomeFile(QStringLiteral("halvorix.txt"), servicesOverAYear("12345", 1));
        h.start();
        h.window->resize(look().window);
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
        if (!*look().name)
            QVERIFY(reports.saveReportPdf(*report, shotFolder() + "/service-report.pdf"));
        h.window->findChild<QAction *>(QStringLiteral("actionServiceReport"))->trigger();
        auto *preview = h.window->findChild<QPrintPreviewDialog *>(QStringLiteral("serviceReportPreview"));
        QVERIFY(preview);
        preview->resize(look().window);
        QVERIFY(save(preview, "report-preview"));
        preview->close();
    }
};

int main(int argc, char *argv[])
{
    const Look *chosen = lookNamed(qgetenv("HALVORIX_SCREENSHOT_LOOK"));
    if (!chosen) {
        fprintf(stderr, "HALVORIX_SCREENSHOT_LOOK: none of 800x600, scale-1.5, dark\n");
        return 2;
    }
    useScreen(chosen->screen, chosen->scale);
    QApplication app(argc, argv);
    if (chosen->dark) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    }
    ScreenshotTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_screenshots.moc"
