// What the program keeps between starts, in the window against the simulator: the tube types of
// a module's last write, offered again after a restart by one button that fills them; the
// window's size, the output pane and the history filter.
#include "report/ShopSettings.h"
#include "support/AppHarness.h"
#include "ui/FormPage.h"

#include <QComboBox>
#include <QDockWidget>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The button on the device page, built for the look if it was not shown yet.
QPushButton *lastTypes(const AppHarness &h)
{
    h.buildPages();
    return h.window->findChild<QPushButton *>(QStringLiteral("btnLastTubeTypes"));
}

QList<int> shownTypes(const AppHarness &h)
{
    QList<int> types;
    for (ComboBox *combo : h.tubeTypes())
        types.append(combo->indexOfSelectedItem());
    return types;
}

// A write in individual mode with these types on tubes 1-4, read back.
bool writeWithTypes(AppHarness &h, const QList<int> &types)
{
    h.button("btnIndBCAP").button()->click();
    for (int tube = 0; tube < 4; ++tube)
        h.tubeType(tube).selectItemAtIndex(types[tube]);
    h.button("btnSave").button()->click();
    return h.alerts.asked.isEmpty() && h.waitForRun() && h.waitForRun();
}

} // namespace

class ContextKeptTest : public QObject
{
    Q_OBJECT
private slots:
    void tubeTypesOfTheLastWriteAreOffered_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QString>("offer");
        QTest::newRow("one type") << QList<int>{1, 1, 1, 1} << "Use EL34 \u00D74 as last written";
        QTest::newRow("two types") << QList<int>{3, 3, 7, 7} << "Use KT88, KT88, KT66, KT66 as last written";
    }
    void tubeTypesOfTheLastWriteAreOffered()
    {
        QFETCH(QList<int>, types);
        QFETCH(QString, offer);
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        QVERIFY(!lastTypes(h)->isVisible()); // nothing written yet
        QVERIFY(writeWithTypes(h, types));

        h.restart();
        QVERIFY(!lastTypes(h)->isVisible()); // no module yet
        QVERIFY(h.connectModule());
        QCOMPARE(shownTypes(h), (QList<int>{0, 0, 0, 0})); // the lists start at no type
        QVERIFY(lastTypes(h)->isVisible());
        QCOMPARE(lastTypes(h)->text(), offer);
        lastTypes(h)->click();
        QCOMPARE(shownTypes(h), types);
        QVERIFY(!lastTypes(h)->isVisible()); // nothing left to fill in
        // The filled types pass the restricted editor's checks: a Save goes through.
        h.button("btnSave").button()->click();
        QCOMPARE(h.alerts.messages(), QStringList());
        QVERIFY(h.waitForRun());

        // Without a module there is nothing to offer.
        h.link().doDisconnect(nullptr);
        QVERIFY(!lastTypes(h)->isVisible());
    }


    void windowPlacePaneAndFilterAreKept()
    {
        AppHarness h;
        h.start();
        // A record of the module, so the walk of the file lists its device.
        h.controller->setRestrictions(Restrictions::none());
        QVERIFY(h.connectModule());
        h.button("btnSave").button()->click();
        QVERIFY(h.waitForRun() && h.waitForRun()); // the write and its read-back
        QCOMPARE(h.alerts.messages(), QStringList());
        h.window->resize(900, 640);
        QDockWidget *pane = h.window->findChild<QDockWidget *>(QStringLiteral("dockProgrammerLog"));
        pane->show();
        h.history().filter().serial = QStringLiteral("12345");
        QVERIFY(h.controller->requestQuit());

        h.restart();
        QCOMPARE(h.window->size(), QSize(900, 640));
        QVERIFY(h.window->findChild<QDockWidget *>(QStringLiteral("dockProgrammerLog"))->isVisible());
        QCOMPARE(h.history().filter().serial, QStringLiteral("12345"));
        // The device list shows the kept filter chosen as soon as its page is built, before the
        // file has been walked, and still after the walk.
        h.history().page().build();
        QVERIFY(!h.history().historyScanRunning());
        QCOMPARE(h.history().filter().cbDeviceID.comboBox()->currentText(), QStringLiteral("12345"));
        QVERIFY(h.connectModule());
        h.button("btnHistory").button()->click();
        QVERIFY(AppHarness::waitUntil([&] { return !h.history().historyScanRunning(); }));
        QVERIFY(h.history().filter().cbDeviceID.comboBox()->currentText().startsWith(QStringLiteral("12345")));
        QCOMPARE(h.history().filter().serials().value(h.history().filter().cbDeviceID.indexOfSelectedItem()), QStringLiteral("12345"));
    }

    // A quit with the window as it was opened rewrites (and syncs) no file; a changed size is
    // written.
    void aQuitWithNothingChangedWritesNoFile()
    {
        const auto fileId = [] {
            struct stat info{};
            return ::stat(QFile::encodeName(programSettingsFile()).constData(), &info) == 0
                       ? std::pair(qint64(info.st_ino), qint64(info.st_mtim.tv_nsec) + qint64(info.st_mtim.tv_sec) * 1000000000)
                       : std::pair(qint64(-1), qint64(-1));
        };
        // The programmer's check ends at its own time and its text may widen the window: each
        // quit comes after it, as a technician's would.
        const auto checked = [](AppHarness &h) {
            return AppHarness::waitUntil([&] { return h.window->ui.lblProgrammerCheck->text().startsWith(u"Programmer found"); });
        };
        AppHarness h;
        h.start();
        QVERIFY(checked(h));
        h.window->resize(900, 640);
        QVERIFY(h.controller->requestQuit());
        const auto written = fileId();
        QVERIFY(written.first >= 0);

        h.restart();
        QVERIFY(checked(h));
        QVERIFY(h.controller->requestQuit());
        QCOMPARE(fileId(), written);

        h.restart();
        QVERIFY(checked(h));
        h.window->resize(920, 660);
        QVERIFY(h.controller->requestQuit());
        QVERIFY(fileId() != written);
        h.restart();
        QCOMPARE(h.window->size(), QSize(920, 660));
    }
};

QTEST_MAIN(ContextKeptTest)
#include "test_context_kept.moc"
