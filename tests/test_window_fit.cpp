// The window at the sizes a technician meets, against the simulator on a 1920x1080 screen: the
// smallest supported (800x600), its layout's minimum, full screen and, in test_window_fit_scaled, at scale 1.5. On
// every page nothing overlaps, and every button is inside the window or in reach of the
// device page's scrolling.
#include "support/WindowFit.h"
#include "ui/PageLayout.h"
#include "ui/ProgrammerDialog.h"

#include <QGraphicsView>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QtTest>

class WindowFitTest : public QObject
{
    Q_OBJECT
private slots:
    void pagesHoldAtEverySize_data()
    {
        QTest::addColumn<QSize>("size"); // empty: the screen's free area; 1x1: the layout's minimum
        QTest::addColumn<int>("page");   // 0 device, 1 start, 2 history
        for (const auto &[name, size] : {std::pair{"800x600", QSize(800, 600)}, std::pair{"smallest", QSize(1, 1)},
                                          std::pair{"full screen", QSize()}})
            for (const auto &[pageName, page] : {std::pair{"device", 0}, std::pair{"start", 1}, std::pair{"history", 2}})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(pageName))))
                    << size << page;
    }
    void pagesHoldAtEverySize()
    {
        QFETCH(QSize, size);
        QFETCH(int, page);
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        h.controller->tabMain.selectTabViewItemAtIndex(page);
        const QRect screen = h.window->screen()->availableGeometry();
        fitToScreen(h.window.get());
        h.window->show();
        h.window->resize(size.isEmpty() ? screen.size() : size.boundedTo(screen.size()));
        h.window->move(screen.topLeft());
        settleLayouts();
        // A minimum larger than the size asked for would keep the window wider than the screen.
        if (size != QSize(1, 1))
            QCOMPARE(h.window->size(), size.isEmpty() ? screen.size() : size);
        const QStringList faults = windowFaults(h.window.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The programmer's path on the start page: a short one whole, a long one cut in its middle
    // so that it does not widen the window past 800x600; the tooltip holds it whole, and shows
    // markup in it as the characters it is (a tooltip that looks like rich text is drawn as such).
    void programmerPathFitsTheStartPage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("whole");
        QTest::newRow("installed") << "/usr/bin/pk2cmd" << true;
        QTest::newRow("markup") << "/opt/<b>bench</b>/pk2cmd" << true;
        QTest::newRow("deep folder")
            << "/home/technician/workshop/bench-tools/programmers/pickit-firmware-2.61/linux-x86_64/release/build/"
               "staging/usr/local/bin/pk2cmd"
            << false;
    }
    void programmerPathFitsTheStartPage()
    {
        QFETCH(QString, path);
        QFETCH(bool, whole);
        AppHarness h;
        qputenv("HALVORIX_PK2CMD", path.toLocal8Bit());
        h.restart(); // the window made again, naming that programmer
        qputenv("HALVORIX_PK2CMD", HALVORIX_SIM_PATH);
        h.controller->tabMain.selectTabViewItemAtIndex(1);
        fitToScreen(h.window.get());
        h.window->show();
        h.window->resize(800, 600);
        settleLayouts();
        QCOMPARE(h.window->size(), QSize(800, 600));
        const QStringList faults = windowFaults(h.window.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        const QLabel *label = h.window->ui.lblProgrammer;
        QTextDocument shownTip;
        if (Qt::mightBeRichText(label->toolTip()))
            shownTip.setHtml(label->toolTip());
        else
            shownTip.setPlainText(label->toolTip());
        QCOMPARE(shownTip.toPlainText(), path);
        if (whole) {
            QCOMPARE(label->text(), QStringLiteral("Programmer: ") + path);
        } else {
            QVERIFY2(label->text().startsWith(u"Programmer: /home/technician/") && label->text().endsWith(u"/local/bin/pk2cmd")
                         && label->text().contains(QChar(0x2026)),
                     qPrintable(label->text()));
        }
    }

    // A record's fields and the amplifier's story at 800x600: every value whole, no text of
    // the chart cut.
    void historyShowsWholeValues_data()
    {
        QTest::addColumn<bool>("story");
        QTest::newRow("record") << false;
        QTest::newRow("story") << true;
    }
    void historyShowsWholeValues()
    {
        QFETCH(bool, story);
        AppHarness h;
        h.start();
        fitToScreen(h.window.get());
        h.window->resize(800, 600);
        QVERIFY(showOneAmplifiersHistory(h, story));
        const QStringList faults = windowFaults(h.window.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The story chart is drawn light under a light palette and dark under a dark one.
    void storyChartFollowsThePalette_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("base");
        QTest::newRow("light") << QColor(0xef, 0xef, 0xef) << QColor(Qt::white);
        QTest::newRow("dark") << QColor(0x2b, 0x2b, 0x2b) << QColor(0x1e, 0x1e, 0x1e);
    }
    void storyChartFollowsThePalette()
    {
        QFETCH(QColor, window);
        QFETCH(QColor, base);
        const QPalette before = QApplication::palette();
        QPalette palette = before;
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, base.lightness() < 128 ? Qt::white : Qt::black);
        QApplication::setPalette(palette);
        AppHarness h;
        h.start();
        const bool shown = showOneAmplifiersHistory(h, true);
        auto *view = h.window->findChild<QGraphicsView *>(QStringLiteral("historyStory"));
        const QColor drawn = view ? view->grab().toImage().pixelColor(2, 2) : QColor();
        QApplication::setPalette(before);
        QVERIFY(shown && view);
        QCOMPARE(drawn.lightness() < 128, window.lightness() < 128);
    }

    // Settings > Programmer… shows each of its texts whole, however long the check's answer
    // and the note of what runs in place of the setting.
    void programmerDialogShowsItsWholeText()
    {
        AppHarness h;
        h.start();
        ProgrammerDialog dialog(QStringLiteral("/nonexistent/pk2cmd"), programmer::programmerChoice({}),
                                h.controller->session().programmerQueue(), h.controller->alerts(), h.window.get());
        dialog.show();
        QVERIFY(h.waitUntil([&] { return dialog.checkLabel()->text().startsWith(u"No programmer"); }));
        settleLayouts();
        const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
        QVERIFY(labels.size() >= 4); // the intro, the path's, the check and what runs instead
        for (const QLabel *label : labels) {
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            QVERIFY2(label->height() >= needed && dialog.rect().contains(label->geometry()),
                     qPrintable(QStringLiteral("%1: %2 px high, needs %3").arg(label->text()).arg(label->height()).arg(needed)));
        }
    }

    void firstWindowFitsTheScreen()
    {
        AppHarness h;
        h.start();
        fitToScreen(h.window.get());
        h.window->show();
        settleLayouts();
        QVERIFY(h.window->screen()->availableGeometry().contains(h.window->frameGeometry()));
        QVERIFY(h.window->width() >= h.window->minimumSizeHint().width());
    }
};

int main(int argc, char *argv[])
{
    useScreen(QSize(1920, 1080));
    QApplication app(argc, argv);
    WindowFitTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_window_fit.moc"
