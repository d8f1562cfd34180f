// What the window offers follows the session, against the simulator: the Module menu's entries
// that need a module are off until one is read and after it is disconnected, those that go
// through a button follow it, and the backups' Compare and Write need a chosen backup.
#include "controller/BackupsWindow.h"
#include "support/AppHarness.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

const QStringList kModuleEntries{"actionRefresh", "actionSave",   "actionHistory",
                                 "actionDisconnect", "actionBackups", "actionEeprom"};

// The Module menu's entries that are enabled now, of those that need a module.
QStringList enabledEntries(const AppHarness &h)
{
    QStringList enabled;
    for (const QAction *action : h.window->ui.menuModule->actions())
        if (kModuleEntries.contains(action->objectName()) && action->isEnabled())
            enabled.append(action->objectName());
    return enabled;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class ActionStatesTest : public QObject
{
    Q_OBJECT
private slots:
    void moduleEntriesFollowTheRead()
    {
        AppHarness h;
        h.start();
        QCOMPARE(enabledEntries(h), QStringList());
        // Every entry is really in the menu, so the empty list above says something.
        QStringList present;
        for (const QAction *action : h.window->ui.menuModule->actions())
            if (kModuleEntries.contains(action->objectName()))
                present.append(action->objectName());
        QCOMPARE(sorted(present), sorted(kModuleEntries));

        QVERIFY(h.connectModule());
        QCOMPARE(sorted(enabledEntries(h)), sorted(kModuleEntries));

        // While the device page's buttons are off (a write under way), so are their entries.
        h.device().enableActions(false);
        QCOMPARE(sorted(enabledEntries(h)), sorted(QStringList{"actionBackups", "actionEeprom"}));
        h.device().enableActions(true);

        h.link().doDisconnect(nullptr);
        QCOMPARE(enabledEntries(h), QStringList());
    }

    void aReadWithoutDataOffersNothing()
    {
        AppHarness h;
        h.start();
        AppHarness::setFault(QStringLiteral("unplugged"));
        h.connectModule();
        AppHarness::setFault({});
        QCOMPARE(enabledEntries(h), QStringList());
    }

    void backupButtonsNeedAChosenBackup()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule()); // the read is kept as a backup
        BackupsWindow *window = h.controller->safeguards().showBackups();
        auto *compare = window->findChild<QPushButton *>(QStringLiteral("btnCompareBackup"));
        auto *write = window->findChild<QPushButton *>(QStringLiteral("btnWriteBackup"));
        QVERIFY(window->list()->currentItem());
        QVERIFY(compare->isEnabled() && write->isEnabled());
        window->list()->setCurrentItem(nullptr);
        QVERIFY(!compare->isEnabled() && !write->isEnabled());
    }
};

QTEST_MAIN(ActionStatesTest)
#include "test_action_states.moc"
