// A module image on the simulated module: a backup opened from the Backups window or the cells
// shown in the EEPROM view become a simulated module of their own, whose values Connect shows,
// while the default simulated module stays as it was.
#include "support/AppHarness.h"

#include "controller/BackupsWindow.h"
#include "controller/ProgrammerStart.h"
#include "eeprom/FieldMap.h"
#include "memory/EepromView.h"
#include "session/SimulatedImage.h"
#include "support/SessionHarness.h"

#include <QAction>
#include <QDateTime>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The default module with tube 1's idle bias at 22 mA and other fault counters: what a
// customer's module might hold.
EepromImage customersModule(const EepromImage &module)
{
    EepromImage image = module;
    eeprom::StoredSettings settings;
    for (int tube = 0; tube < 4; ++tube) {
        settings.bcap[tube] = int(eeprom::rawValue(image, eeprom::Field(int(eeprom::Field::BCAP1) + tube)));
        settings.bci[tube] = int(eeprom::rawValue(image, eeprom::Field(int(eeprom::Field::BCI1) + tube)));
    }
    settings.bci[0] = 22 * 4;
    settings.fcMin = int(eeprom::rawValue(image, eeprom::Field::FCMin));
    settings.fcMax = int(eeprom::rawValue(image, eeprom::Field::FCMax));
    settings.faultTime = int(eeprom::rawValue(image, eeprom::Field::FT));
    settings.audioThreshold = int(eeprom::rawValue(image, eeprom::Field::AT));
    eeprom::storeSettings(image, settings);
    image[0x6D] = 7; // fault counter, tube 4
    return image;
}

// The default simulated module's state file, as the harness set it up.
QByteArray defaultState(const AppHarness &h)
{
    return h.readHomeFile(QStringLiteral("sim/module.hex"));
}

QAction *eepromEntry(const AppHarness &h)
{
    for (QAction *action : h.window->ui.menuModule->actions())
        if (action->objectName() == QStringLiteral("actionEeprom"))
            return action;
    return nullptr;
}

} // namespace

class TestSimulatedImage : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Each harness points the simulator at its own default state again.
        qunsetenv("PK2CMD_SIM_STATE");
    }

    void aBackupOpensOnTheSimulatedModule()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        const QByteArray defaultModule = h.moduleBytes();
        const QByteArray stateBefore = defaultState(h);
        QVERIFY(!stateBefore.isEmpty());
        const EepromImage customer = customersModule(h.controller->session().knowledge().image());
        const BackupSaved saved = h.controller->session().backupsAndLog().backups().store(
            customer, QStringLiteral("read"), QDateTime::currentDateTimeUtc().addSecs(60));
        QCOMPARE(saved.result, BackupSaved::Stored);

        BackupsWindow *backups = h.controller->safeguards().showBackups();
        backups->list()->setCurrentItem(backups->list()->topLevelItem(0)); // the newest: the customer's
        QCOMPARE(backups->selectedPath(), saved.path);
        backups->findChild<QPushButton *>(QStringLiteral("btnSimulateBackup"))->click();
        QVERIFY(h.waitForRun());
        QCOMPARE(h.field("txtBCI1").stringValue(), QStringLiteral("22"));
        QCOMPARE(h.field("txtBCI2").stringValue(), QStringLiteral("25"));
        QVERIFY2(h.controller->feedback().txtStatus.stringValue() == QStringLiteral("Connected"),
                 qPrintable(h.controller->feedback().txtStatus.stringValue()));
        QVERIFY(!backups->isVisible());
        // The default simulated module is left as it was; the image runs in a state of its own.
        QCOMPARE(defaultState(h), stateBefore);
        QVERIFY(qEnvironmentVariable("PK2CMD_SIM_STATE").endsWith(QStringLiteral("/images/") + QFileInfo(saved.path).completeBaseName() + QStringLiteral(".state")));
    }

    void theEepromViewOpensItsCellsOnTheSimulatedModule()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        const QByteArray defaultModule = h.moduleBytes();
        const QByteArray stateBefore = defaultState(h);
        QVERIFY(!stateBefore.isEmpty());
        QAction *entry = eepromEntry(h);
        QVERIFY(entry);
        entry->trigger();
        auto *view = h.window->findChild<EepromView *>();
        QVERIFY(view);
        view->simulateButton()->click();
        QVERIFY(h.waitForRun());
        QCOMPARE(h.controller->feedback().txtStatus.stringValue(), QStringLiteral("Connected"));
        QCOMPARE(h.moduleBytes(), defaultModule); // the image's state holds the cells shown
        QVERIFY(qEnvironmentVariable("PK2CMD_SIM_STATE").endsWith(u"/images/eeprom-view-12345.state"));
        QCOMPARE(defaultState(h), stateBefore);
    }

    // A file that is not an image of the module is refused with its line, and nothing changes.
    void aBadFileIsRefusedWithItsLine()
    {
        AppHarness h;
        h.writeHomeFile(QStringLiteral("bad.hex"), ":10420000007800780078007800780078005800640C\n");
        const QByteArray before = qgetenv("PK2CMD_SIM_STATE");
        const SimulatedImage started = startSimulatorOnImage(h.homeFile(QStringLiteral("bad.hex")));
        QVERIFY2(started.fault.contains(u"line 1"), qPrintable(started.fault));
        QCOMPARE(qgetenv("PK2CMD_SIM_STATE"), before);
        h.start();
        QVERIFY(!h.controller->programmerStart().startOnImage(started));
        QVERIFY(h.alerts.messages().join(u'\n').contains(u"line 1"));
    }
};

QTEST_MAIN(TestSimulatedImage)
#include "test_simulated_image.moc"
