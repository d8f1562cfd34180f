// Stop, closing the window and Quit while the programmer writes the module (the simulator's slow,
// two-part write): the write is never cut, the window says so, and a chosen quit comes by itself
// once the write has been read back, or has ended at its time limit.
#include "support/AppHarness.h"

#include "base/TerminationSignals.h"
#include "controller/WriteGuard.h"
#include "ui/BusyIndicator.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <csignal>

namespace {

const QString kQuestionTitle = QStringLiteral("Halvorix - Writing the module");

struct Writing {
    AppHarness h;
    HalvorixAppDelegate &c = *h.controller;
    explicit Writing(const QString &fault = QStringLiteral("slow-write"))
    {
        h.controller->setRestrictions(Restrictions::none());
        h.start();
        if (!h.connectModule())
            qFatal("connect failed");
        AppHarness::setFault(fault);
        h.field("txtBCAP1").setStringValue(QStringLiteral("37"));
        c.device().doSave(h.button("btnSave").widget());
        if (!AppHarness::waitUntil([&] { return c.session().runs().isProgramming(); }, 5000))
            qFatal("the write did not start");
    }
    ~Writing() { AppHarness::setFault({}); }
    ModuleSession &session() { return c.session(); }
    QLabel *note() const { return c.feedback().busyIndicator()->noteLabel(); }
    bool checked()
    {
        return AppHarness::waitUntil([&] {
            const auto &check = session().backupsAndLog().lastCheck();
            return check && check->result != WriteCheck::Pending && !session().writeInProgress();
        }, 20000);
    }
    // The module holds the new bias in its settings and in both copies.
    bool moduleWhole() const
    {
        const QByteArray module = h.moduleBytes();
        return quint8(module[0x01]) == 37 * 4 && quint8(module[0x41]) == 37 * 4 && quint8(module[0x51]) == 37 * 4;
    }
};

} // namespace

class TestWriteGuard : public QObject
{
    Q_OBJECT
private slots:
    // Stop beside the busy indicator and the run toggle leave the write to its end; the note
    // beside Stop says so, and the status and message lines keep their own texts.
    void stopDuringTheWriteSaysItFinishesFirst_data()
    {
        QTest::addColumn<bool>("toggle");
        QTest::newRow("Stop") << false;
        QTest::newRow("Connect toggle") << true;
    }
    void stopDuringTheWriteSaysItFinishesFirst()
    {
        QFETCH(bool, toggle);
        Writing t;
        const QString status = t.c.feedback().txtStatus.stringValue();
        const QString message = t.c.feedback().txtMessage.stringValue();
        t.h.window->resize(800, 600);
        QCoreApplication::processEvents();
        if (toggle)
            t.c.link().doConnect(nullptr);
        else
            t.c.feedback().busyIndicator()->stopButton()->click();
        QVERIFY(t.session().runs().isProgramming());
        QVERIFY(!t.note()->isHidden());
        QVERIFY2(t.note()->text().contains(QStringLiteral("not stopped part-way")), qPrintable(t.note()->text()));
        QCOMPARE(t.c.feedback().txtStatus.stringValue(), status);
        QCOMPARE(t.c.feedback().txtMessage.stringValue(), message);
        QTest::qWait(50);
        QCOMPARE(t.h.window->width(), 800); // the note does not widen the window
        QVERIFY(t.h.alerts.asked.isEmpty());
        QVERIFY(t.checked());
        QCOMPARE(t.session().backupsAndLog().lastCheck()->result, WriteCheck::Verified);
        QVERIFY(t.moduleWhole());
        QVERIFY(AppHarness::waitUntil([&] { return t.note()->isHidden(); }));
    }

    // Closing the window and File > Quit ask; the default waits for the write and its read-back
    // and then quits by itself, asked once however often the window is closed; Keep Open stays.
    void closeAndQuitWaitForTheWrite_data()
    {
        QTest::addColumn<bool>("menu");
        QTest::addColumn<int>("answer");
        QTest::newRow("close, default") << false << 1;
        QTest::newRow("Quit, default") << true << 1;
        QTest::newRow("close, Keep Open") << false << 0;
    }
    void closeAndQuitWaitForTheWrite()
    {
        QFETCH(bool, menu);
        QFETCH(int, answer);
        Writing t;
        t.h.alerts.answers = {answer, answer};
        const auto ask = [&] {
            if (menu)
                t.h.window->ui.actionQuit->trigger();
            else
                t.h.window->close();
        };
        ask();
        QCOMPARE(t.h.alerts.asked.size(), 1);
        QCOMPARE(t.h.alerts.asked[0].title, kQuestionTitle);
        QCOMPARE(t.h.alerts.asked[0].defaultButton, QStringLiteral("Close When Written"));
        QVERIFY(t.h.window->isVisible());
        QCOMPARE(t.h.quitRequests, 0);
        ask();
        QCOMPARE(t.h.alerts.asked.size(), answer == 1 ? 1 : 2); // a waiting quit is not asked again
        QVERIFY(t.session().runs().isProgramming());
        QVERIFY(t.checked());
        QCOMPARE(t.session().backupsAndLog().lastCheck()->result, WriteCheck::Verified);
        QVERIFY(t.moduleWhole());
        QVERIFY(AppHarness::waitUntil([&] { return t.h.quitRequests == answer; }, 3000));
        QTest::qWait(100);
        QCOMPARE(t.h.quitRequests, answer);
    }

    // A programmer that does not answer is still ended at the write's time limit; the waiting quit
    // then asks about the edit the module never took before it goes.
    void aHangingWriteEndsAtItsTimeLimitAndThenTheQuitGoesOn()
    {
        AppHarness::setFault({});
        AppHarness h;
        h.controller->setRestrictions(Restrictions::none());
        h.start();
        QVERIFY(h.connectModule());
        ModuleSession &session = h.controller->session();
        session.runLimits().writeMs = 3000;
        AppHarness::setFault(QStringLiteral("hang"));
        h.field("txtBCAP1").setStringValue(QStringLiteral("37"));
        h.device().doSave(h.button("btnSave").widget());
        QVERIFY(AppHarness::waitUntil([&] { return session.runs().isProgramming(); }, 5000));
        h.alerts.answers = {1, 0}; // close when written; then discard the unsent edit
        h.window->close();
        QCOMPARE(h.quitRequests, 0);
        QVERIFY(AppHarness::waitUntil([&] { return !session.writeInProgress(); }, 10000));
        QCOMPARE(session.backupsAndLog().lastCheck()->result, WriteCheck::NotVerified);
        QCOMPARE(session.backupsAndLog().lastCheck()->reason, QStringLiteral("the programmer did not answer"));
        QVERIFY(AppHarness::waitUntil([&] { return h.quitRequests == 1; }, 3000));
        QCOMPARE(h.alerts.asked.size(), 2);
        QCOMPARE(h.alerts.asked[1].message, QStringLiteral("Discard the changes not yet written to the module?"));
        AppHarness::setFault({});
    }

    // A termination signal while the module is written is taken as a quit after the write: the
    // note beside Stop says so (the status and message lines keep their texts), closing the
    // window then asks nothing, and the program quits once the write has been read back whole.
    void aSignalDuringTheWriteIsSaidAndQuitsAfterIt_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aSignalDuringTheWriteIsSaidAndQuitsAfterIt()
    {
        QFETCH(int, signal);
        Writing t;
        TerminationSignals terminations;
        t.c.writeGuard().quitOnSignals(terminations);
        const QString status = t.c.feedback().txtStatus.stringValue();
        const QString message = t.c.feedback().txtMessage.stringValue();
        QCOMPARE(::raise(signal), 0);
        QVERIFY(AppHarness::waitUntil([&] { return !t.note()->isHidden(); }, 5000));
        const QString expected = QStringLiteral("%1 received: Halvorix quits once the write has been read back.")
                                     .arg(QLatin1StringView(TerminationSignals::name(signal)));
        QCOMPARE(t.note()->text(), expected);
        QVERIFY(t.session().runs().isProgramming());
        QCOMPARE(t.h.quitRequests, 0);
        QCOMPARE(t.c.feedback().txtStatus.stringValue(), status);
        QCOMPARE(t.c.feedback().txtMessage.stringValue(), message);

        // Stop keeps the note about the quit; closing the window is not asked about.
        t.c.feedback().busyIndicator()->stopButton()->click();
        QCOMPARE(t.note()->text(), expected);
        t.h.window->close();
        QVERIFY(t.h.alerts.asked.isEmpty());
        QVERIFY(t.h.window->isVisible());

        QVERIFY(t.checked());
        QCOMPARE(t.session().backupsAndLog().lastCheck()->result, WriteCheck::Verified);
        QVERIFY(t.moduleWhole());
        QVERIFY(AppHarness::waitUntil([&] { return t.h.quitRequests == 1; }, 3000));
        QTest::qWait(100);
        QCOMPARE(t.h.quitRequests, 1);
        QVERIFY(t.h.alerts.asked.isEmpty());
    }

    // Without a write the signal quits at once, with nothing said beside Stop.
    void aSignalWithoutAWriteQuitsAtOnce()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        TerminationSignals terminations;
        h.controller->writeGuard().quitOnSignals(terminations);
        QCOMPARE(::raise(SIGTERM), 0);
        QVERIFY(AppHarness::waitUntil([&] { return h.quitRequests == 1; }, 5000));
        QVERIFY(h.controller->feedback().busyIndicator()->noteLabel()->isHidden());
        QVERIFY(h.alerts.asked.isEmpty());
    }
};

QTEST_MAIN(TestWriteGuard)
#include "test_write_guard.moc"
