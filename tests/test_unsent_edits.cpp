// Edits not yet written to the module, in the window against the simulator: the marks and the
// window title, the question each discarding action asks (and none without edits), and Undo
// and Redo across fields.
#include "support/AppHarness.h"

#include "controller/ProfileActions.h"

#include <QAction>
#include <QLineEdit>
#include <QUndoStack>
#include <QtTest>

namespace {

const QString kDiscard = QStringLiteral("Discard the changes not yet written to the module?");

enum class Action { Quit, CloseWindow, ReadAgain, Disconnect, ResetCounter, Restore };

const QByteArray kRecord =
    "2020-02-03 04:05:06 +0000|12345|3|Bench amp|old|40|40|40|40|20|20|20|20|12|150|3|60|0|0|0|0|0|0|0\n";

void type(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

bool asked(const AppHarness &h, const QString &message) { return h.alerts.messages().contains(message); }

// Counts the times the window's modified mark is given to it (each gives the window its title
// again, which on X is a request to the display).
struct MarkCount : QObject {
    explicit MarkCount(QWidget *window) { window->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::ModifiedChange;
        return false;
    }
    int count = 0;
};

} // namespace

Q_DECLARE_METATYPE(Action)

class UnsentEditsTest : public QObject
{
    Q_OBJECT
private slots:
    void changedFieldsAreMarkedAgainstTheModule()
    {
        AppHarness h;
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        HalvorixAppDelegate &c = *h.controller;
        QVERIFY(h.connectModule());
        QVERIFY(!h.window->isWindowModified());
        QVERIFY(h.window->windowTitle().contains(QStringLiteral("[*]")));
        QLineEdit *bias = h.field("txtBCAP1").lineEdit();
        QVERIFY(!bias->font().bold());

        // The mark is given only when it changes: not by a read that leaves it, nor by each key.
        const MarkCount marks(h.window.get());
        QVERIFY(h.connectModule());
        QCOMPARE(marks.count, 0);
        type(bias, QStringLiteral("40"));
        QVERIFY(h.window->isWindowModified());
        QCOMPARE(marks.count, 1);
        QVERIFY(bias->font().bold());
        QVERIFY(bias->property("unsent").toBool());
        QVERIFY(!h.field("txtAT").lineEdit()->font().bold());
        // Typed back to the module's value, it is no change.
        type(bias, QStringLiteral("30"));
        QVERIFY(!bias->font().bold());
        QVERIFY(!h.window->isWindowModified());

        // Sent, the edit stays marked until the read-back shows the module holds it.
        type(bias, QStringLiteral("40"));
        c.device().doSave(h.button("btnSave").widget());
        QVERIFY(h.window->isWindowModified());
        QVERIFY(bias->font().bold());
        QVERIFY(h.waitForRun());
        QVERIFY(h.waitForRun());
        QVERIFY(!h.window->isWindowModified());
        QVERIFY(!bias->font().bold());
    }

    void discardingActionsAskFirst_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("answer"); // 1 keep editing, 0 discard
        const std::pair<Action, const char *> actions[] = {
            {Action::Quit, "quit"},           {Action::CloseWindow, "close window"},
            {Action::ReadAgain, "read again"}, {Action::Disconnect, "disconnect"},
            {Action::ResetCounter, "reset"},  {Action::Restore, "restore"},
        };
        for (const auto &[action, name] : actions) {
            QTest::addRow("%s, edited, keep editing", name) << action << true << 1;
            QTest::addRow("%s, edited, discard", name) << action << true << 0;
            QTest::addRow("%s, nothing edited", name) << action << false << 0;
        }
    }
    void discardingActionsAskFirst()
    {
        QFETCH(Action, action);
        QFETCH(bool, edited);
        QFETCH(int, answer);
        AppHarness h;
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        HalvorixAppDelegate &c = *h.controller;
        QVERIFY(h.connectModule());
        if (action == Action::Restore) {
            h.writeHomeFile(QStringLiteral("halvorix.txt"), kRecord + h.readHomeFile(QStringLiteral("halvorix.txt")));
            c.history().loadFromRecord(0);
            c.history().tableView.selectRow(0);
        }
        if (edited)
            type(h.field("txtAT").lineEdit(), QStringLiteral("70"));
        const int calls = int(h.programmerCalls().size());
        // The discard question first, when there is one; then a reset's own confirmation is
        // answered No, and a restore's question what it would change is answered Write. A reset
        // sends the module's image and keeps the edits, so it has nothing to ask about them.
        const bool asksDiscard = edited && action != Action::ResetCounter;
        h.alerts.answers.clear();
        if (asksDiscard)
            h.alerts.answers.append(answer);
        h.alerts.answers.append(action == Action::Restore ? 1 : 0);

        switch (action) {
        case Action::Quit: h.window->findChild<QAction *>(QStringLiteral("actionQuit"))->trigger(); break;
        case Action::CloseWindow: h.window->close(); break;
        case Action::ReadAgain: h.button("btnRefresh").button()->click(); break;
        case Action::Disconnect: h.button("btnDisconnect").button()->click(); break;
        case Action::ResetCounter: h.button("btnResetTSH").button()->click(); break;
        case Action::Restore: c.history().doRestore(c.history().btnRestore.widget()); break;
        }

        QCOMPARE(asked(h, kDiscard), asksDiscard);
        if (asksDiscard)
            QCOMPARE(h.alerts.asked.first().defaultButton, QStringLiteral("Keep Editing"));
        const bool goesOn = !asksDiscard || answer == 0;
        if (edited && !goesOn) {
            // Nothing happened: the edit is still there, on the device page, and nothing ran.
            QCOMPARE(h.field("txtAT").stringValue(), QStringLiteral("70"));
            QVERIFY(h.window->isWindowModified());
            QCOMPARE(h.window->ui.tabMain->currentIndex(), 0);
            QCOMPARE(h.quitRequests, 0);
            QCOMPARE(int(h.programmerCalls().size()), calls);
            QVERIFY(!c.session().runs().isRunning());
            return;
        }
        switch (action) {
        case Action::Quit:
        case Action::CloseWindow: QCOMPARE(h.quitRequests, 1); break;
        case Action::ReadAgain: QVERIFY(h.waitForRun()); break;
        case Action::Disconnect: QCOMPARE(h.window->ui.tabMain->currentIndex(), 1); break;
        case Action::ResetCounter:
            QVERIFY(asked(h, QStringLiteral("This will reset the counter and can not be undone, continue?")));
            break;
        case Action::Restore: QVERIFY(h.waitForRun()); break; // the restored record's write
        }
        if (action == Action::ResetCounter) {
            QCOMPARE(h.window->isWindowModified(), edited); // the edit is still unsent
            QCOMPARE(h.field("txtAT").stringValue(), edited ? QStringLiteral("70") : QStringLiteral("50"));
        } else if (action != Action::Restore) {
            QVERIFY(!h.window->isWindowModified());
            QCOMPARE(h.field("txtAT").stringValue(), QString::number(50)); // the module's value again
        }
    }

    void undoAndRedoStepAcrossFields()
    {
        AppHarness h;
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        QVERIFY(h.connectModule());
        QAction *undo = h.window->findChild<QAction *>(QStringLiteral("actionUndo"));
        QAction *redo = h.window->findChild<QAction *>(QStringLiteral("actionRedo"));
        QVERIFY(undo && redo);
        QVERIFY(!undo->isEnabled());

        type(h.field("txtBCAP1").lineEdit(), QStringLiteral("40"));
        type(h.field("txtAT").lineEdit(), QStringLiteral("70"));
        type(h.field("txtBCI1").lineEdit(), QStringLiteral("20"));
        QVERIFY(undo->isEnabled());

        undo->trigger();
        QCOMPARE(h.field("txtBCI1").stringValue(), QStringLiteral("25"));
        QCOMPARE(h.field("txtAT").stringValue(), QStringLiteral("70"));
        undo->trigger();
        QCOMPARE(h.field("txtAT").stringValue(), QStringLiteral("50"));
        QCOMPARE(h.field("txtBCAP1").stringValue(), QStringLiteral("40"));
        undo->trigger();
        QCOMPARE(h.field("txtBCAP1").stringValue(), QStringLiteral("30"));
        QVERIFY(!undo->isEnabled());
        QVERIFY(!h.window->isWindowModified());

        redo->trigger();
        QCOMPARE(h.field("txtBCAP1").stringValue(), QStringLiteral("40"));
        QVERIFY(h.field("txtBCAP1").lineEdit()->font().bold());
        QVERIFY(h.window->isWindowModified());
        redo->trigger();
        QCOMPARE(h.field("txtAT").stringValue(), QStringLiteral("70"));

        // Discarding the edits for a new read is a step of its own: Undo brings them back.
        h.alerts.answers = {0};
        QVERIFY(h.connectModule()); // through the question: the edits are discarded
        QCOMPARE(h.field("txtAT").stringValue(), QStringLiteral("50"));
        QVERIFY(!h.window->isWindowModified());
        undo->trigger();
        QCOMPARE(h.field("txtAT").stringValue(), QStringLiteral("70"));
        QCOMPARE(h.field("txtBCAP1").stringValue(), QStringLiteral("40"));
        QVERIFY(h.window->isWindowModified());

        // Another module's read starts a new history of edits.
        QByteArray other = h.moduleBytes();
        other.replace(0x1A, 3, QByteArray::fromHex("00D431"));
        h.setModuleBytes(other);
        h.alerts.answers = {0};
        QVERIFY(h.connectModule());
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
    }

    // Undo steps back what the page's controls and menus change in the draft, each as one step:
    // a tube type with the bias it pulled into range, a mode switch, a profile applied, and the
    // discard before a new read, which also takes the profile's tube types away.
    void undoStepsBackEveryKindOfEdit()
    {
        AppHarness h;
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        HalvorixAppDelegate &c = *h.controller;
        DevicePage &d = c.device();
        QVERIFY(h.connectModule());
        QAction *undo = h.window->findChild<QAction *>(QStringLiteral("actionUndo"));
        QAction *redo = h.window->findChild<QAction *>(QStringLiteral("actionRedo"));
        const auto chooseType = [&h, &d](int tube, int type) {
            h.tubeType(tube).selectItemAtIndex(type);
            d.doTubeType(tube);
        };
        const auto types = [&h] {
            QList<int> shown;
            for (ComboBox *combo : h.tubeTypes())
                shown.append(combo->indexOfSelectedItem());
            return shown;
        };

        type(h.field("txtBCAP1").lineEdit(), QStringLiteral("50"));
        chooseType(0, 4); // 6550: 20-30 mA, so the bias is pulled to 25
        QCOMPARE(h.field("txtBCAP1").stringValue(), QStringLiteral("25"));
        undo->trigger();
        QCOMPARE(types(), (QList<int>{0, 0, 0, 0}));
        QCOMPARE(h.field("txtBCAP1").stringValue(), QStringLiteral("50"));
        QCOMPARE(h.field("txtBCAP4").stringValue(), QStringLiteral("50")); // common mode: all four follow
        undo->trigger();
        QCOMPARE(h.field("txtBCAP1").stringValue(), QStringLiteral("30"));
        QVERIFY(!undo->isEnabled());

        // Individual mode, a tube of its own, then back step by step.
        d.modes().doIndBCAP(h.button("btnIndBCAP").widget());
        QCOMPARE(h.button("btnIndBCAP").state(), 1);
        type(h.field("txtBCAP3").lineEdit(), QStringLiteral("40"));
        chooseType(2, 3);
        undo->trigger();
        QCOMPARE(types(), (QList<int>{0, 0, 0, 0}));
        undo->trigger();
        QCOMPARE(h.field("txtBCAP3").stringValue(), QStringLiteral("30"));
        undo->trigger();
        QCOMPARE(h.button("btnIndBCAP").state(), 0);
        QVERIFY(h.tubeType(2).isHidden());
        redo->trigger();
        QCOMPARE(h.button("btnIndBCAP").state(), 1);
        QVERIFY(!h.tubeType(2).isHidden());

        // A profile of other types and a bias, exported; the page then stepped back to the module.
        chooseType(0, 1);
        chooseType(1, 2);
        chooseType(2, 3);
        chooseType(3, 1);
        type(h.field("txtBCAP2").lineEdit(), QStringLiteral("40"));
        const QString path = h.homeFile(QStringLiteral("profile.json"));
        QVERIFY(h.controller->findChild<ProfileActions *>()->exportTo(path, QStringLiteral("Mixed"), QString()));
        while (undo->isEnabled())
            undo->trigger();
        QCOMPARE(types(), (QList<int>{0, 0, 0, 0}));
        QVERIFY(!h.window->isWindowModified());
        QCOMPARE(h.button("btnIndBCAP").state(), 0);

        // Applied, the profile is one step.
        QVERIFY(h.controller->findChild<ProfileActions *>()->applyFrom(path));
        QCOMPARE(types(), (QList<int>{1, 2, 3, 1}));
        QCOMPARE(h.field("txtBCAP2").stringValue(), QStringLiteral("40"));
        undo->trigger();
        QCOMPARE(types(), (QList<int>{0, 0, 0, 0}));
        QCOMPARE(h.field("txtBCAP2").stringValue(), QStringLiteral("30"));
        QCOMPARE(h.button("btnIndBCAP").state(), 0);
        redo->trigger();
        QCOMPARE(types(), (QList<int>{1, 2, 3, 1}));

        // Read again, Discard: the module's values and no tube types; Undo brings the profile back.
        h.alerts.answers = {0};
        h.link().sleuth(h.button("btnRefresh").widget());
        QVERIFY(h.waitForRun());
        QVERIFY(h.alerts.messages().contains(kDiscard));
        QCOMPARE(types(), (QList<int>{0, 0, 0, 0}));
        QCOMPARE(h.field("txtBCAP2").stringValue(), QStringLiteral("30"));
        QVERIFY(!h.window->isWindowModified());
        undo->trigger();
        QCOMPARE(types(), (QList<int>{1, 2, 3, 1}));
        QCOMPARE(h.field("txtBCAP2").stringValue(), QStringLiteral("40"));
        QVERIFY(h.window->isWindowModified());
    }
};

QTEST_MAIN(UnsentEditsTest)
#include "test_unsent_edits.moc"
