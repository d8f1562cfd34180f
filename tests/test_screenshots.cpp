// Renders each page of the window to a PNG for the documentation, when HALVORIX_SCREENSHOT_DIR
// names a folder; otherwise skips.
#include "base/BuildOptions.h"
#include "support/AppHarness.h"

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
        h.window->resize(1000, 760);
        QVERIFY(h.window->grab().save(dir + "/start-page.png"));
        QVERIFY(h.connectModule());
        QVERIFY(h.window->grab().save(dir + "/device-page.png"));
        h.controller->doHistory(h.controller->btnHistory.widget());
        QVERIFY(h.window->grab().save(dir + "/history-page.png"));
    }
};

QTEST_MAIN(ScreenshotTest)
#include "test_screenshots.moc"
