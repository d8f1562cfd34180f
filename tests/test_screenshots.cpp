// Renders each page of the window to a PNG for the documentation, when HALVORIX_SCREENSHOT_DIR
// names a folder; otherwise skips. The pages run on the simulator of the build that renders
// them; the start page names the installed programmer instead, so no machine's folders show.
#include "support/AppHarness.h"

#include <QLabel>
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

        // An update waiting for its read-back: the status bar's busy indicator.
        h.controller->setRestrictions(Restrictions::none());
        h.controller->device().txtBCAP1.setStringValue(QStringLiteral("35"));
        h.controller->device().doSave(h.controller->device().btnSave.widget());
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
        h.controller->history().doHistory(h.controller->device().btnHistory.widget());
        QVERIFY(h.window->grab().save(dir + "/history-page.png"));
    }
};

QTEST_MAIN(ScreenshotTest)
#include "test_screenshots.moc"
