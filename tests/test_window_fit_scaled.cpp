// The window at scale 1.5 on a 1366x768 screen (910x512 at that scale): the first window fits the
// screen, and on every page nothing overlaps and every button is in reach.
#include "support/WindowFit.h"
#include "ui/PageLayout.h"

#include <QPrintPreviewDialog>
#include <QScreen>
#include <QToolBar>
#include <QtTest>

class WindowFitScaledTest : public QObject
{
    Q_OBJECT
private slots:
    void firstWindowAtScale()
    {
        QCOMPARE(qApp->devicePixelRatio(), 1.5);
        QCOMPARE(qApp->primaryScreen()->size(), QSize(911, 512));
        AppHarness h;
        h.start();
        // The first window as the start-up sized it, on the start page, before anything is read.
        h.window->show();
        settleLayouts();
        const QRect screen = h.window->screen()->availableGeometry();
        QVERIFY2(screen.contains(h.window->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(h.window->width()).arg(h.window->height()).arg(screen.width()).arg(screen.height())));
        QVERIFY(h.connectModule());
        settleLayouts();
        for (int page : {0, 1, 2}) {
            h.controller->tabMain.selectTabViewItemAtIndex(page);
            settleLayouts();
            const QStringList faults = windowFaults(h.window.get());
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("page %1:\n").arg(page) + faults.join(u'\n')));
        }
        // A record's fields, then the amplifier's story.
        for (bool story : {false, true}) {
            QVERIFY(showOneAmplifiersHistory(h, story));
            const QStringList faults = windowFaults(h.window.get());
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("story %1:\n").arg(story) + faults.join(u'\n')));
        }
    }

    // The service report's preview fits the screen and shows its Save PDF… in the tool bar,
    // not in the bar's overflow.
    void reportPreviewShowsSavePdf()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        h.window->findChild<QAction *>(QStringLiteral("actionServiceReport"))->trigger();
        auto *preview = h.window->findChild<QPrintPreviewDialog *>(QStringLiteral("serviceReportPreview"));
        QVERIFY(preview);
        settleLayouts();
        auto *save = preview->findChild<QAction *>(QStringLiteral("actionSaveReportPdf"));
        QVERIFY(save);
        const QWidget *button = preview->findChild<QToolBar *>()->widgetForAction(save);
        QVERIFY(button && button->isVisible());
        QVERIFY(preview->rect().contains(QRect(button->mapTo(preview, QPoint(0, 0)), button->size())));
        QVERIFY(preview->screen()->availableGeometry().contains(preview->geometry()));
        preview->close();
    }
};

int main(int argc, char *argv[])
{
    useScreen(QSize(1366, 768), "1.5");
    QApplication app(argc, argv);
    WindowFitScaledTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_window_fit_scaled.moc"
