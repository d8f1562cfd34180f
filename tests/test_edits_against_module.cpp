// What the window shows against the module as last read, with the simulator: an edit the
// module did not take stays unsent and is asked about; questions come before anything changes
// and Esc keeps editing; a run's end says what really happened; the EEPROM view, the backups
// and the fields agree about the module.
#include "controller/BackupsWindow.h"
#include "memory/CellsModel.h"
#include "memory/EepromView.h"
#include "support/AppHarness.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

const QString kDiscard = QStringLiteral("Discard the changes not yet written to the module?");

void type(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// A window connected to the simulated module, its settings free of the restricted editor.
struct Bench {
    AppHarness h;
    HalvorixAppDelegate &c = *h.controller;
    Bench()
    {
        h.controller->setRestrictions(Restrictions::none());
        h.start();
        if (!h.connectModule())
            qFatal("connect failed");
    }
    bool idle(int timeoutMs = 20000)
    {
        return AppHarness::waitUntil([this] { return c.session().runs().state() == RunState::Idle; }, timeoutMs);
    }
    bool asked(const QString &message) const { return h.alerts.messages().contains(message); }
};

enum class Failure { Refused, Stopped, ReadBackDiffers };

} // namespace

Q_DECLARE_METATYPE(Failure)

class EditsAgainstModuleTest : public QObject
{
    Q_OBJECT
private slots:
    void anEditTheModuleDidNotTakeStaysUnsent_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::newRow("programmer refuses the write") << Failure::Refused;
        QTest::newRow("write stopped at its time limit") << Failure::Stopped;
        QTest::newRow("read-back differs from what was sent") << Failure::ReadBackDiffers;
    }
    void anEditTheModuleDidNotTakeStaysUnsent()
    {
        QFETCH(Failure, failure);
        Bench b;
        DevicePage &d = b.h.device();
        type(b.h.field("txtBCAP1").lineEdit(), QStringLiteral("40"));
        // Common mode: tubes 2-4 show tube 1's value as it is typed.
        for (int tube = 0; tube < 4; ++tube)
            QCOMPARE(b.h.field("txtBCAP", tube).stringValue(), QStringLiteral("40"));

        switch (failure) {
        case Failure::Refused: AppHarness::setFault(QStringLiteral("verify-failure")); break;
        case Failure::Stopped: AppHarness::setFault(QStringLiteral("hang")); break;
        case Failure::ReadBackDiffers: AppHarness::setFault(QStringLiteral("miswrite")); break;
        }
        b.c.session().runLimits().writeMs = 2000;
        d.doSave(b.h.button("btnSave").widget());
        if (failure == Failure::Stopped) {
            // Stop leaves a programming run to its end; a programmer that hangs ends at the
            // write's time limit (a short one, set before the save).
            QVERIFY(AppHarness::waitUntil([&] { return b.c.session().runs().isRunning(); }));
            b.h.feedback().stopFromIndicator(nullptr);
            QVERIFY(b.c.session().runs().isRunning());
            QVERIFY(AppHarness::waitUntil([&] { return !b.c.session().runs().isRunning(); }));
        }
        else
            QVERIFY(b.h.waitForRun());
        AppHarness::setFault({});
        if (failure == Failure::ReadBackDiffers) {
            QVERIFY(b.h.waitForRun()); // the read-back
            QCOMPARE(eeprom::shownValue(*b.c.session().knowledge().lastRead(), eeprom::Field::BCAP1), 41);
        }
        b.c.session().readBack().stopWaiting();
        QVERIFY(b.idle());

        // The edit is still there, marked, and the window says so.
        QCOMPARE(b.h.field("txtBCAP1").stringValue(), QStringLiteral("40"));
        QVERIFY(b.h.field("txtBCAP1").lineEdit()->font().bold());
        QVERIFY(b.h.window->isWindowModified());
        // Read again asks before it drops it; Keep Editing keeps it and reads nothing.
        const int calls = int(b.h.programmerCalls().size());
        b.h.alerts.answers = {1};
        b.h.link().sleuth(nullptr);
        QVERIFY(b.asked(kDiscard));
        QCOMPARE(int(b.h.programmerCalls().size()), calls);
        QCOMPARE(b.h.field("txtBCAP1").stringValue(), QStringLiteral("40"));
    }

    void connectAsksBeforeTheTubeTypesChange()
    {
        Bench b;
        b.h.tubeType(0).selectItemAtIndex(2);
        type(b.h.field("txtBCI1").lineEdit(), QStringLiteral("20"));
        b.h.alerts.answers = {1}; // Keep Editing
        b.h.link().doConnect(b.h.link().sleuthButton.widget());
        QVERIFY(b.asked(kDiscard));
        for (ComboBox *combo : b.h.tubeTypes())
            QCOMPARE(combo->indexOfSelectedItem(), 2);
        QCOMPARE(b.h.field("txtBCI1").stringValue(), QStringLiteral("20"));
        QVERIFY(!b.c.session().runs().isRunning());
    }

    // A real message box: Esc on the unsent-edits question keeps the edits.
    void escapeOnTheQuestionKeepsEditing()
    {
        Bench b;
        type(b.h.field("txtAT").lineEdit(), QStringLiteral("70"));
        b.h.alerts.showWith = &messageBoxes();
        QTimer escape;
        QObject::connect(&escape, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                QTest::keyClick(box, Qt::Key_Escape);
        });
        escape.start(20);
        const int calls = int(b.h.programmerCalls().size());
        QVERIFY(!b.h.edits().mayDiscardEdits());
        escape.stop();
        QVERIFY(b.asked(kDiscard));
        QCOMPARE(b.h.field("txtAT").stringValue(), QStringLiteral("70"));
        QVERIFY(b.h.window->isWindowModified());
        QCOMPARE(int(b.h.programmerCalls().size()), calls);
    }

    // "Written but could not be read back" only after a programming run went ahead.
    void aReadBackThatGivesUpSaysWhetherAnythingWasWritten_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("programmed");
        QTest::newRow("save") << "save" << true;
        QTest::newRow("save during a run") << "save during a run" << false;
        QTest::newRow("restore refused") << "restore refused" << false;
    }
    void aReadBackThatGivesUpSaysWhetherAnythingWasWritten()
    {
        QFETCH(QString, road);
        QFETCH(bool, programmed);
        Bench b;
        DevicePage &d = b.h.device();
        b.c.session().runLimits().readBackMs = 0; // the first read-back that finds no dump gives up
        if (road == u"restore refused") {
            b.h.writeHomeFile(QStringLiteral("halvorix.txt"),
                              "2020-02-03 04:05:06 +0000|12345|3|Bench amp|old|400|40|40|40|20|20|20|20|12|150|3|60|0|0|0|0|0|0|0\n"
                                  + b.h.readHomeFile(QStringLiteral("halvorix.txt")));
            b.h.history().loadFromRecord(0);
            b.h.history().tableView.selectRow(0);
            b.h.alerts.answers = {1, 1}; // Write, then the refusal's OK
            b.h.history().doRestore(nullptr);
        } else {
            if (road == u"save during a run") {
                AppHarness::setFault(QStringLiteral("hang"));
                b.h.link().sleuth(nullptr);
                QVERIFY(b.c.session().runs().isRunning());
            }
            type(b.h.field("txtBCAP1").lineEdit(), QStringLiteral("40"));
            d.doSave(b.h.button("btnSave").widget());
            // The read a Save stopped leaves the write's own message.
            QCOMPARE(b.h.feedback().txtMessage.stringValue(), QStringLiteral("Updating Device"));
            if (programmed)
                QVERIFY(b.h.waitForRun());
        }
        AppHarness::setFault(QStringLiteral("read-error"));
        QVERIFY(AppHarness::waitUntil([&] { return b.c.session().runs().state() == RunState::Idle; }, 20000));
        AppHarness::setFault({});
        const QString message = b.h.feedback().txtMessage.stringValue();
        QCOMPARE(message.startsWith(QStringLiteral("The module was written but could not be read back: ")), programmed);
        if (!programmed)
            QVERIFY2(message.startsWith(QStringLiteral("Could not read the module: ")), qPrintable(message));
    }

    void stopDuringTheReadBackWaitSaysSo()
    {
        Bench b;
        DevicePage &d = b.h.device();
        type(b.h.field("txtBCAP1").lineEdit(), QStringLiteral("40"));
        d.doSave(b.h.button("btnSave").widget());
        QVERIFY(b.h.waitForRun()); // the programming run
        QCOMPARE(b.c.session().runs().state(), RunState::WaitingToReadBack);
        b.h.feedback().stopFromIndicator(nullptr);
        QCOMPARE(b.c.session().runs().state(), RunState::Idle);
        QCOMPARE(b.h.feedback().txtMessage.stringValue(), QStringLiteral("The read-back was stopped"));
        QVERIFY(b.h.button("btnSave").isEnabled());
        QVERIFY(b.h.window->isWindowModified()); // not read back: still not known to be held
    }

    // After a write the programmer refused, the EEPROM view, the backups' compare and the
    // fields all compare with the module as last read, and "What Save would send" is the draft.
    void theViewsAgreeAboutTheModule()
    {
        Bench b;
        DevicePage &d = b.h.device();
        type(b.h.field("txtBCAP1").lineEdit(), QStringLiteral("40"));
        AppHarness::setFault(QStringLiteral("verify-failure"));
        d.doSave(b.h.button("btnSave").widget());
        QVERIFY(b.h.waitForRun());
        AppHarness::setFault({});
        b.c.session().readBack().stopWaiting();
        QVERIFY(b.idle());
        const EepromImage module = *b.c.session().knowledge().lastRead();
        QCOMPARE(eeprom::shownValue(module, eeprom::Field::BCAP1), 30);

        const QList<QAction *> menu = b.h.window->ui.menuModule->actions();
        const auto entry = std::find_if(menu.begin(), menu.end(), [](const QAction *a) {
            return a->objectName() == QStringLiteral("actionEeprom");
        });
        QVERIFY(entry != menu.end());
        (*entry)->trigger();
        auto *view = b.h.window->findChild<EepromView *>();
        QVERIFY(view);
        view->choose(EepromView::Source::Module, EepromView::Source::Save);
        QCOMPARE(*view->model()->shown(), module);
        QStringList changes;
        for (int i = 0; i < view->differences()->count(); ++i)
            changes.append(view->differences()->item(i)->text());
        for (int tube = 1; tube <= 4; ++tube)
            QVERIFY2(changes.join(u'\n').contains(QStringLiteral("Bias current with audio, tube %1").arg(tube)),
                     qPrintable(changes.join(u'\n')));

        // A cell's tooltip says what the window shows, and what the module holds beside it.
        const QString tip = view->model()->data(view->model()->indexOfCell(0x01), Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(QStringLiteral("Shown in the window: 40 mA")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("This image holds: 30 mA")), qPrintable(tip));

        // The backup of the read holds what the module holds.
        BackupsWindow *backups = b.c.safeguards().showBackups();
        QTreeWidget *list = backups->list();
        QTreeWidgetItem *read = nullptr;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(1) == QStringLiteral("read"))
                read = list->topLevelItem(i);
        QVERIFY(read);
        list->setCurrentItem(read);
        backups->compareSelected();
        QCOMPARE(backups->comparison()->toPlainText(), QStringLiteral("The backup holds what the module holds."));
    }
};

QTEST_MAIN(EditsAgainstModuleTest)
#include "test_edits_against_module.moc"
