// Keyboard, focus and layout of the window: the focus after a read, the tab order over the
// device page, the history page's keys back, the release notes' ways to close, labels in the
// alerts' words with a unit beside each number, the window at its smallest and at a large size,
// and the programmer's raw commands under Advanced with a question before programming.
#include "history/HistoryPanel.h"
#include "support/AppHarness.h"
#include "ui/FormPage.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUndoStack>
#include <QtTest>

namespace {

bool takesTab(const QWidget *w)
{
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

} // namespace

// Nested layouts settle over several posted layout requests; on a loaded machine one pass of
// the event loop may not deliver them all.
static void settleLayouts()
{
    for (int pass = 0; pass < 5; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

class KeyboardLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void tabOrderReachesEveryControlAndWraps()
    {
        AppHarness h;
        h.start();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        QVERIFY(h.connectModule());
        // After a read the first field that takes typing has the focus.
        QWidget *first = QApplication::focusWidget();
        QCOMPARE(first, h.field("txtNotes").widget());

        QList<QWidget *> expected;
        for (QWidget *w : h.device().page().content()->findChildren<QWidget *>())
            if (takesTab(w))
                expected.append(w);
        QVERIFY(expected.contains(h.button("btnEditAmpName").widget()));

        QList<QWidget *> reached{first};
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == first)
                break;
            reached.append(QApplication::focusWidget());
        }
        QCOMPARE(QApplication::focusWidget(), first); // wrapped
        for (QWidget *w : expected)
            QVERIFY2(reached.contains(w), qPrintable(w->objectName()));
        // In reading order: the bias rows before the fault settings before the buttons.
        QVERIFY(reached.indexOf(h.field("txtBCAP1").widget()) < reached.indexOf(h.field("txtBCI1").widget()));
        QVERIFY(reached.indexOf(h.field("txtBCI1").widget()) < reached.indexOf(h.field("txtAT").widget()));
        QVERIFY(reached.indexOf(h.button("btnRefresh").widget()) < reached.indexOf(h.button("btnSave").widget()));
    }

    // Tab walks the device page row by row, left to right, and wraps; in each state only the
    // controls that take input are stops, and nothing else (the scroll area, a hidden page) is.
    void tabFollowsTheRows_data()
    {
        QTest::addColumn<bool>("individual");  // each tube's bias its own
        QTest::addColumn<bool>("editName");    // Edit pressed beside the amplifier name and the fault currents
        QTest::addColumn<QStringList>("stops"); // from the first row's stop
        const QStringList counters{"btnResetTSH", "btnResetF1", "btnResetDWA", "btnResetF2", "btnResetF3",
                                   "btnResetF4",  "btnRefresh", "btnHistory",  "btnDisconnect", "btnSave"};
        const QStringList types{"cbTubeType1", "cbTubeType2", "cbTubeType3", "cbTubeType4"};
        // The fault currents are locked until their Edit is pressed; fields locked when the page
        // was laid out take their place in the rows once unlocked.
        QTest::newRow("as read") << false << false
                                 << QStringList{"btnEditAmpName", "txtNotes", "cbTubeType1", "txtBCAP1", "btnIndBCAP",
                                                "txtBCI1",        "btnIndBCI", "btnEditFC", "txtFT", "txtAT"}
                                        + counters;
        QTest::newRow("individual, editing the name, fault currents unlocked")
            << true << true
            << QStringList{"txtAmpName", "btnSaveAmpName", "txtNotes"} + types
                   + QStringList{"txtBCAP1", "txtBCAP2", "txtBCAP3", "txtBCAP4", "btnIndBCAP", "txtBCI1", "txtBCI2",
                                 "txtBCI3",  "txtBCI4",  "btnIndBCI", "txtFC1", "txtFC2", "btnEditFC", "txtFT", "txtAT"}
                   + counters;
    }
    void tabFollowsTheRows()
    {
        QFETCH(bool, individual);
        QFETCH(bool, editName);
        QFETCH(QStringList, stops);
        AppHarness h;
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        QVERIFY(h.connectModule());
        if (individual) {
            h.button("btnIndBCAP").button()->click();
            h.button("btnIndBCI").button()->click();
        }
        if (editName) {
            h.button("btnEditAmpName").button()->click();
            h.button("btnEditFC").button()->click();
        }
        auto *first = h.window->findChild<QWidget *>(stops.first());
        first->setFocus(Qt::TabFocusReason);
        QStringList reached{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < 2 * stops.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == first)
                break;
            reached.append(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(reached.join(u' '), stops.join(u' '));
        QCOMPARE(QApplication::focusWidget(), first); // wrapped
        // Shift+Tab walks the same stops back.
        QTest::keyClick(first, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), stops.last());
    }

    void historyPageGoesBackOnEscAndAltLeft_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Esc") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Alt+Left") << QKeySequence(Qt::ALT | Qt::Key_Left);
    }
    void historyPageGoesBackOnEscAndAltLeft()
    {
        QFETCH(QKeySequence, key);
        AppHarness h;
        h.start();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        QVERIFY(h.connectModule());
        h.button("btnHistory").button()->click();
        QCOMPARE(h.window->ui.tabMain->currentIndex(), 2);
        h.history().tableView.listView()->setFocus();
        QTest::keySequence(h.history().tableView.listView(), key);
        QCOMPARE(h.window->ui.tabMain->currentIndex(), 0);
        // On the device page the keys do nothing.
        QTest::keySequence(h.field("txtNotes").widget(), key);
        QCOMPARE(h.window->ui.tabMain->currentIndex(), 0);
    }

    void releaseNotesClose_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close button") << "button";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("Ctrl+W") << "Ctrl+W";
    }
    void releaseNotesClose()
    {
        QFETCH(QString, how);
        AppHarness h;
        h.start();
        h.window->findChild<QAction *>(QStringLiteral("actionReleaseNotes"))->trigger();
        QWidget *notes = h.window->findChild<QWidget *>(QStringLiteral("relNotesWin"));
        QVERIFY(notes && notes->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(notes));
        auto *view = notes->findChild<QTextBrowser *>();
        if (how == QStringLiteral("button"))
            notes->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close)->click();
        else
            QTest::keySequence(view, QKeySequence(how == QStringLiteral("Esc") ? QStringLiteral("Esc") : how));
        QVERIFY(!notes->isVisible());
    }

    // Every menu command the release notes name is in the window's menus, under the path they
    // give, with the key they give it.
    void releaseNotesNameMenuCommandsThatExist()
    {
        AppHarness h;
        h.start();
        QFile file(QStringLiteral(":/ReleaseNotes.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString notes = QString::fromUtf8(file.readAll());
        static const QRegularExpression named(QStringLiteral("<span class=\"menu\">([^<]+)</span>(?:\\s*\\(([A-Za-z0-9+]+)\\))?"));
        int found = 0;
        for (auto it = named.globalMatch(notes); it.hasNext(); ++found) {
            const QRegularExpressionMatch match = it.next();
            const QStringList path = match.captured(1).simplified().split(QStringLiteral(" \u25B8 "));
            QList<QAction *> actions = h.window->menuBar()->actions();
            QAction *action = nullptr;
            for (const QString &step : path) {
                const auto at = std::find_if(actions.begin(), actions.end(),
                                             [&step](QAction *a) { return a->text().remove(u'&') == step; });
                QVERIFY2(at != actions.end(), qPrintable(match.captured(1) + QStringLiteral(": no ") + step));
                action = *at;
                actions = action->menu() ? action->menu()->actions() : QList<QAction *>();
            }
            if (match.hasCaptured(2))
                QCOMPARE(action->shortcut().toString(), match.captured(2));
        }
        QVERIFY(found > 10);
    }

    // Each field's label and unit are the value table's; the hint right of the field gives the
    // range in that unit (the editor without restrictions, no tube types).
    void labelsNameTheValueAsTheTableDoes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("labelName");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("unit");
        QTest::newRow("bias with audio") << "txtBCAP1" << "lblBCAP" << "Bias current with audio" << "10\u2013100 mA";
        QTest::newRow("idle bias") << "txtBCI3" << "lblBCI" << "Idle bias current" << "10\u2013100 mA";
        QTest::newRow("audio threshold") << "txtAT" << "lblAT" << "Audio threshold" << "1\u2013100";
        QTest::newRow("fault current max") << "txtFC2" << "lblFC2" << "Fault current maximum" << "10\u2013200 mA";
        QTest::newRow("fault current min") << "txtFC1" << "lblFC1" << "Fault current minimum" << "5\u2013195 mA";
        QTest::newRow("fault time") << "txtFT" << "lblFT" << "Fault time" << "1\u201310 s";
    }
    void labelsNameTheValueAsTheTableDoes()
    {
        QFETCH(QString, field);
        QFETCH(QString, labelName);
        QFETCH(QString, label);
        QFETCH(QString, unit);
        AppHarness h;
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        QVERIFY(h.connectModule());
        auto *edit = h.window->findChild<QLineEdit *>(field);
        QCOMPARE(h.window->findChild<QLabel *>(labelName)->text(), label);

        auto *grid = qobject_cast<QGridLayout *>(edit->parentWidget()->layout());
        QVERIFY(grid);
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(edit), &row, &column, &rowSpan, &columnSpan);
        QLayoutItem *right = grid->itemAtPosition(row, column + 1);
        QVERIFY(right && right->widget());
        auto *unitLabel = qobject_cast<QLabel *>(right->widget());
        QVERIFY(unitLabel);
        QCOMPARE(unitLabel->text(), unit);
        QVERIFY(unitLabel->isVisible());
    }

    void smallestWindowNeitherOverlapsNorClips()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        h.window->resize(100, 100);
        settleLayouts();
        QVERIFY(h.window->width() > 100 && h.window->height() > 100);
        for (QGridLayout *grid : h.device().page().content()->findChildren<QGridLayout *>()) {
            QList<QWidget *> shown;
            for (int i = 0; i < grid->count(); ++i)
                if (QWidget *w = grid->itemAt(i)->widget(); w && w->isVisible())
                    shown.append(w);
            for (QWidget *w : shown) {
                if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap())
                    QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(w->objectName()));
                for (QWidget *other : shown)
                    QVERIFY2(w == other || !w->geometry().intersects(other->geometry()),
                             qPrintable(w->objectName() + " overlaps " + other->objectName()));
            }
        }
    }

    void largerWindowGrowsTheListNotTheButtons()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        h.button("btnHistory").button()->click();
        h.window->resize(100, 100);
        settleLayouts();
        const QSize smallest = h.window->size();
        const QSize list = h.history().tableView.listView()->size();
        const QSize back = h.history().btnBack.button()->size();
        const QSize panel = h.controller->history().historyPanel()->size();
        h.window->resize(smallest + QSize(600, 400));
        settleLayouts();
        // The list and the panel beside it keep their shares: three fifths and two.
        QVERIFY(h.history().tableView.listView()->width() >= list.width() + 300);
        QVERIFY(h.controller->history().historyPanel()->width() >= panel.width() + 200);
        QVERIFY(h.history().tableView.listView()->height() >= list.height() + 300);
        QCOMPARE(h.history().btnBack.button()->size(), back);
        h.history().btnBack.button()->click();
        settleLayouts();
        QCOMPARE(h.button("btnSave").button()->width(), h.button("btnSave").button()->sizeHint().width());
    }

    // Ctrl+Z and Ctrl+Shift+Z in a field step through the program's edits, down to what was
    // read and back, not through the field's own typing history.
    void undoKeysInAFieldReachTheEdits()
    {
        AppHarness h;
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        QVERIFY(h.connectModule());
        QLineEdit *bias = h.field("txtAT").lineEdit();
        bias->setFocus();
        bias->selectAll();
        QTest::keyClicks(bias, QStringLiteral("70"));
        QUndoStack *edits = h.edits().editStack();
        QVERIFY(edits->canUndo());
        for (int i = 0; i < 10 && edits->canUndo(); ++i)
            QTest::keyClick(bias, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!edits->canUndo());
        QCOMPARE(bias->text(), QStringLiteral("50")); // as read
        for (int i = 0; i < 10 && edits->canRedo(); ++i)
            QTest::keyClick(bias, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!edits->canRedo());
        QCOMPARE(bias->text(), QStringLiteral("70"));
    }

    void escapeStopsARead()
    {
        AppHarness h;
        h.start();
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        qputenv("PK2CMD_SIM_DELAY_MS", "8000");
        h.window->ui.sleuthButton->click();
        qunsetenv("PK2CMD_SIM_DELAY_MS");
        QVERIFY(h.controller->session().runs().state() == RunState::Reading);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(AppHarness::waitUntil([&] { return h.controller->session().runs().state() != RunState::Reading; }, 4000));
        QVERIFY(!h.controller->session().runs().isRunning());
    }

    // Program from Hex File sits under Programmer > Advanced with the diagnostic reads and asks
    // for the file through the presenter's chooser; cancelled, nothing runs.
    void programFromHexFileIsUnderAdvanced()
    {
        AppHarness h;
        h.start();
        QAction *program = h.window->findChild<QAction *>(QStringLiteral("actionProgramFromHex"));
        auto *advanced = h.window->findChild<QMenu *>(QStringLiteral("menuAdvanced"));
        QVERIFY(advanced && advanced->actions().contains(program));
        QVERIFY(h.window->ui.menuProgrammer->actions().contains(advanced->menuAction()));
        for (const char *name : {"actionRead67", "actionReadToHex"})
            QVERIFY(advanced->actions().contains(h.window->findChild<QAction *>(QLatin1String(name))));

        program->trigger(); // the chooser is cancelled
        QCOMPARE(h.alerts.filesAsked.size(), 1);
        QVERIFY(h.alerts.asked.isEmpty());
        QVERIFY(!h.controller->session().runs().isRunning());
        QVERIFY(h.programmerCalls().isEmpty());
    }
};

QTEST_MAIN(KeyboardLayoutTest)
#include "test_keyboard_layout.moc"
