// Connecting to the simulated module end to end: what the window shows after a read.
#include "support/ActionControls.h"
#include "support/AppHarness.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

namespace {


// Drives the window against the simulated module and compares what a read leaves on it. Each test
// makes its own AppHarness, starts it and connects; changed module bytes or a fault are put in
// place before the read that should meet them. The tests cover the factory contents, a single
// differing bias byte, and reads that fail. The helper here finds a field by object name, so the
// name passed must belong to a QLineEdit in the window.
QString text(const AppHarness &h, const char *field) { return h.window->findChild<QLineEdit *>(field)->text(); }

} // namespace

class ConnectTest : public QObject
{
    Q_OBJECT
private slots:
    void connectShowsTheFactoryModule()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        HalvorixAppDelegate &c = *h.controller;
        const QList<QPair<const char *, QString>> shown{
            {"txtSerial", "12345"}, {"txtVer", "3"},
            {"txtBCAP1", "30"},     {"txtBCAP2", "30"},    {"txtBCAP3", "30"}, {"txtBCAP4", "30"},
            {"txtBCI1", "25"},      {"txtBCI2", "25"},     {"txtBCI3", "25"},  {"txtBCI4", "25"},
            {"txtFC1", "10"},       {"txtFC2", "100"},     {"txtFT", "1"},     {"txtAT", "50"},
            {"txtTotal", "Total Service Hours: 1234"}, {"txtAudio", "Driven With Audio: 666"},
            {"txtIdle", "Total Idle Hours: 568"},
            {"txtT1", "T1: 1"},     {"txtT2", "T2: 0"},    {"txtT3", "T3: 2"}, {"txtT4", "T4: 0"},
            {"txtStatus", "Connected"}, {"txtMessage", "Connected"},
        };
        for (const auto &[field, value] : shown)
            QCOMPARE(text(h, field), value);
        QCOMPARE(h.window->ui.tabMain->currentIndex(), 0);
        for (Control *box : {&h.box("boxInfo"), &h.box("boxTimer"), &h.box("boxFault")})
            QVERIFY(!box->isHidden());
        h.buildPages(); // a page built after the read takes the state the read left
        for (const QString &name : kActionControls)
            QVERIFY2(h.window->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
        // Equal bias values: common mode for both quantities.
        QCOMPARE(h.button("btnIndBCAP").state(), 0);
        QCOMPARE(h.button("btnIndBCI").state(), 0);
        QVERIFY(!h.field("txtBCAP2").isEditable());
        QVERIFY(h.tubeType(1).isHidden());
        QVERIFY(!h.field("txtBCI4").isEditable());
        // The restricted editor: the fault time is a label, its edit and restore buttons never show.
        QVERIFY(!h.field("txtFT").isEditable() && !h.field("txtFT").isBezeled() && !h.field("txtFT").isSelectable());
        QVERIFY(h.button("btnEditFC").isHidden());
        QVERIFY(c.history().btnRestore.isHidden());
        for (ComboBox *combo : h.tubeTypes())
            QCOMPARE(combo->indexOfSelectedItem(), 0);
    }

    void oneDifferentBiasGivesIndividualMode()
    {
        AppHarness h;
        h.start();
        QByteArray bytes = h.moduleBytes();
        QCOMPARE(bytes.size(), 128);
        bytes[0x05] = char(0x8C); // tube 3 bias with audio: 35 mA
        h.setModuleBytes(bytes);
        QVERIFY(h.connectModule());
        QCOMPARE(h.field("txtBCAP3").stringValue(), "35");
        QCOMPARE(h.button("btnIndBCAP").state(), 1);
        for (int tube = 1; tube < 4; ++tube) {
            QVERIFY(h.field("txtBCAP", tube).isEditable());
            QVERIFY(!h.tubeType(tube).isHidden());
        }
        QCOMPARE(h.button("btnIndBCI").state(), 0);
        QVERIFY(!h.field("txtBCI2").isEditable());
    }

    void faultyReadsLeaveTheModuleDisconnected_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("connectedBefore");
        const QString noData = "No actual data received, make sure you connect the halvorix module";
        QTest::newRow("unplugged") << "unplugged" << noData << false;
        // Same fault and message as the row above, but here there are values on the window that
        // must be cleared.
        QTest::newRow("unplugged after a good read") << "unplugged" << noData << true;
        QTest::newRow("short") << "short"
                               << "Output short or an error occured, please try unplugging and re-opening software"
                               << false;
    }

    void faultyReadsLeaveTheModuleDisconnected()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(bool, connectedBefore);
        AppHarness h;
        h.start();
        HalvorixAppDelegate &c = *h.controller;
        if (connectedBefore) {
            QVERIFY(h.connectModule());
            h.field("txtAmpName").setStringValue("Named");
        }
        AppHarness::setFault(fault);
        QVERIFY(h.connectModule());
        QCOMPARE(c.feedback().txtMessage.stringValue(), message);
        QCOMPARE(c.feedback().txtStatus.stringValue(), "Disconnected");
        QCOMPARE(h.window->ui.tabMain->currentIndex(), 1);
        QVERIFY(h.field("txtSerial").stringValue().isEmpty());
        QVERIFY(h.field("txtAmpName").stringValue().isEmpty());
        if (connectedBefore)
            for (Control *box : {&h.box("boxInfo"), &h.box("boxTimer"), &h.box("boxFault")})
                QVERIFY(box->isHidden());
    }
};

QTEST_MAIN(ConnectTest)
#include "test_connect.moc"
