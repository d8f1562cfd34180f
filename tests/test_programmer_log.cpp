// The programmer-output pane: the newest runs within its bound, a run too long to keep whole
// cut in its middle, one batch per run into a shown view, and a hidden view left alone until
// it is shown; the same for the window's output view of the current run.
#include "ui/Controls.h"
#include "ui/ProgrammerLog.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

// The tests drive a ProgrammerLog through startRun, append and endRun, then compare the text it
// keeps with what its view shows. Text reaches the log first and the view later: in a batch while
// the pane is shown, or in full when a hidden pane is shown. Checks made before the event loop
// runs therefore show what the calls do by themselves, and waits are used where a timer or a show
// has to act. The last test checks the same rule for TextView, which wraps a plain QPlainTextEdit.
class ProgrammerLogTest : public QObject
{
    Q_OBJECT
private slots:
    void keepsTheNewestRunsWithinItsBound_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("hidden, then shown") << false;
    }
    void keepsTheNewestRunsWithinItsBound()
    {
        QFETCH(bool, shown);
        QMainWindow window;
        auto *log = new ProgrammerLog(&window);
        window.addDockWidget(Qt::BottomDockWidgetArea, log);
        log->setVisible(shown);
        window.show();
        // 99 letters and a newline make 100 characters, so 30 runs append 300 000 and the oldest
        // must be dropped.
        const QString output = QString(99, u'x') + u'\n';
        for (int run = 0; run < 30; ++run) {
            log->startRun(QStringLiteral("pk2cmd run %1").arg(run));
            for (int line = 0; line < 100; ++line) // 10 000 characters a run
                log->append(output);
            log->endRun(QStringLiteral("[exit status 0, 0.1 s]\n"));
        }
        const QString text = log->text();
        QVERIFY2(text.size() <= ProgrammerLog::kKeptBytes, qPrintable(QString::number(text.size())));
        // A run takes about 10 040 characters with its command and status lines, so a margin of 11
        // 000 lets at most one run more than needed be dropped.
        QVERIFY(text.size() > ProgrammerLog::kKeptBytes - 11000);
        // The kept text begins at a command line: old runs go whole, not cut partway.
        QVERIFY(text.startsWith(QStringLiteral("$ pk2cmd run ")));
        QVERIFY(!text.contains(QStringLiteral("$ pk2cmd run 0\n")));
        QVERIFY(text.contains(QStringLiteral("$ pk2cmd run 29\n")));
        QVERIFY(text.endsWith(QStringLiteral("[exit status 0, 0.1 s]\n")));
        if (!shown) {
            // This check has to come before the first call of view(), which creates the view.
            QVERIFY2(!log->findChild<QPlainTextEdit *>(), "a pane never shown has no view yet");
            QVERIFY2(log->view()->document()->isEmpty(), "a hidden pane's view is not filled");
            log->show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        QCOMPARE(log->view()->toPlainText(), text);
    }

    void aRunTooLongToKeepWholeKeepsItsBeginningAndEnd()
    {
        ProgrammerLog log;
        log.startRun(QStringLiteral("pk2cmd endless"));
        const QString chunk = QString(64 * 1024 - 1, u'y') + u'\n';
        for (int i = 0; i < 80; ++i) // 5 MB
            log.append(chunk);
        log.append(QStringLiteral("last words\n"));
        log.endRun(QStringLiteral("[stopped, 2.0 s]\n"));
        const QString text = log.text();
        // A single long run may exceed the bound by up to 100 characters, which the first test
        // does not allow.
        QVERIFY2(text.size() <= ProgrammerLog::kKeptBytes + 100, qPrintable(QString::number(text.size())));
        QVERIFY(text.startsWith(QStringLiteral("$ pk2cmd endless\n")));
        QVERIFY(text.contains(QStringLiteral("characters of output left out")));
        QVERIFY(text.endsWith(QStringLiteral("last words\n[stopped, 2.0 s]\n")));
        // The next run starts on its own line and is kept whole.
        log.startRun(QStringLiteral("pk2cmd again"));
        log.endRun(QStringLiteral("[exit status 0, 0.1 s]\n"));
        QVERIFY(log.text().endsWith(QStringLiteral("$ pk2cmd again\n[exit status 0, 0.1 s]\n")));
    }

    void aShownPaneGetsOneBatchPerRun()
    {
        QMainWindow window;
        auto *log = new ProgrammerLog(&window);
        window.addDockWidget(Qt::BottomDockWidgetArea, log);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The spy needs the view's document, so it is set up after the window is exposed and
        // before the run starts.
        QSignalSpy changes(log->view()->document(), &QTextDocument::contentsChange);
        log->startRun(QStringLiteral("pk2cmd read"));
        for (int i = 0; i < 50; ++i)
            log->append(QStringLiteral("line %1\n").arg(i));
        log->endRun(QStringLiteral("[exit status 0, 0.1 s]\n"));
        // The loop does not return to the event loop, so 50 appends plus the start and end lines
        // arrive as one change.
        QCOMPARE(changes.size(), 1);
        QVERIFY(log->view()->toPlainText().endsWith(QStringLiteral("line 49\n[exit status 0, 0.1 s]\n")));

        // A long run reaches the shown pane while it runs, each part once.
        log->clear();
        log->startRun(QStringLiteral("pk2cmd slow"));
        log->append(QStringLiteral("first\n"));
        // QTRY_VERIFY runs the event loop, and the text must show up before endRun is called.
        QTRY_VERIFY(log->view()->toPlainText().contains(QStringLiteral("first")));
        log->append(QStringLiteral("second\n"));
        log->endRun(QStringLiteral("[exit status 0, 3.0 s]\n"));
        // Equality also catches a first part sent again together with the second.
        QCOMPARE(log->view()->toPlainText(), log->text());
    }

    void aHiddenOutputViewIsFilledWhenShown()
    {
        QPlainTextEdit edit;
        TextView view(&edit);
        view.setHidden(true);
        view.setString(QStringLiteral("Read successfully.\n"));
        view.appendString(QStringLiteral("Operation Succeeded\n"));
        QCOMPARE(view.string(), QStringLiteral("Read successfully.\nOperation Succeeded\n"));
        // string() already returns both parts while the widget's document is still empty.
        QVERIFY(edit.document()->isEmpty());
        view.setHidden(false);
        QCOMPARE(edit.toPlainText(), view.string());
        // Once shown, an append reaches the widget without another setHidden call.
        view.appendString(QStringLiteral("more\n"));
        QCOMPARE(edit.toPlainText(), view.string());
    }
};

QTEST_MAIN(ProgrammerLogTest)
#include "test_programmer_log.moc"
