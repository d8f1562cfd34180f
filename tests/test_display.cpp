// Showing the image in the device page: decoding, the counters' texts and tooltips, the bias modes and
// closing the fault-current edit mode.
#include "eeprom/EepromImage.h"
#include "support/AppHarness.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

using Cells = QList<QPair<int, int>>; // cell, byte value

void putCells(ModuleSession &session, const Cells &cells)
{
    EepromImage image = session.knowledge().image();
    for (const auto &[cell, value] : cells)
        image[cell] = std::uint32_t(value);
    session.loadImage(image);
}

// Raw big-endian 16-bit values of four consecutive per-tube fields starting at `cell`.
void putTubes(ModuleSession &session, int cell, const QList<int> &raw)
{
    EepromImage image = session.knowledge().image();
    for (int tube = 0; tube < 4; ++tube) {
        image[cell + 2 * tube] = std::uint32_t(raw[tube] >> 8);
        image[cell + 2 * tube + 1] = std::uint32_t(raw[tube] & 0xFF);
    }
    session.loadImage(image);
}

// Reads what the line edit really shows, not the value behind it. The field must be the object
// name of a line edit in the window.
QString text(const AppHarness &h, const QString &field)
{
    return h.window->findChild<QLineEdit *>(field)->text();
}

} // namespace

class DisplayTest : public QObject
{
    Q_OBJECT
private slots:
    void decodesEachShownValue_data()
    {
        QTest::addColumn<Cells>("cells");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("idle hours negative") << Cells{{0x39, 0x01}, {0x3C, 0x01}, {0x3D, 0x2C}} << "txtIdle"
                                             << "Total Idle Hours: -44";
        QTest::newRow("service hours") << Cells{{0x38, 0x01}, {0x39, 0x00}, {0x3A, 0x02}} << "txtTotal"
                                       << "Total Service Hours: 65538";
        QTest::newRow("driven with audio") << Cells{{0x3D, 0x07}} << "txtAudio" << "Driven With Audio: 7";
        QTest::newRow("serial three cells") << Cells{{0x1A, 0x01}} << "txtSerial" << "65536";
        QTest::newRow("version") << Cells{{0x16, 0x01}, {0x17, 0x02}} << "txtVer" << "258";
        QTest::newRow("fault time halved down") << Cells{{0x15, 0x03}} << "txtFT" << "1";
        QTest::newRow("audio threshold halved") << Cells{{0x1E, 0xC8}} << "txtAT" << "100";
        QTest::newRow("fault current minimum") << Cells{{0x12, 0x00}, {0x13, 0x28}} << "txtFC1" << "10";
        QTest::newRow("fault current maximum") << Cells{{0x10, 0x01}, {0x11, 0x90}} << "txtFC2" << "100";
        QTest::newRow("bias with audio, tube 3") << Cells{{0x04, 0x00}, {0x05, 0x7B}} << "txtBCAP3" << "30";
        QTest::newRow("idle bias, tube 4") << Cells{{0x0E, 0x00}, {0x0F, 0x64}} << "txtBCI4" << "25";
        QTest::newRow("fault counter T1 is cell 6A") << Cells{{0x68, 9}, {0x69, 9}, {0x6A, 4}} << "txtT1" << "T1: 4";
        QTest::newRow("fault counter T4") << Cells{{0x6D, 0xFF}} << "txtT4" << "T4: 255";
    }

    void decodesEachShownValue()
    {
        QFETCH(Cells, cells);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        AppHarness h;
        putCells(h.controller->session(), cells);
        const EepromImage before = h.controller->session().knowledge().image();
        h.controller->device().loadFields(2);
        QCOMPARE(text(h, field), shown);
        QVERIFY(h.controller->session().knowledge().image() == before);
    }

    // A counter's text names it, so no label stands beside it; its tooltip gives the unit and
    // what it counts.
    void countersExplainThemselvesInTheirTooltips_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("tipStart");
        QTest::newRow("service hours") << "txtTotal" << "Total service hours (h): ";
        QTest::newRow("audio hours") << "txtAudio" << "Hours driven with audio (h): ";
        QTest::newRow("idle hours") << "txtIdle" << "Idle hours (h): ";
        QTest::newRow("fault counter") << "txtT3" << "Fault counter, tube 3: ";
    }
    void countersExplainThemselvesInTheirTooltips()
    {
        QFETCH(QString, field);
        QFETCH(QString, tipStart);
        AppHarness h;
        h.buildPages();
        auto *edit = h.window->findChild<QLineEdit *>(field);
        QVERIFY2(edit->toolTip().startsWith(tipStart), qPrintable(edit->toolTip()));
        QVERIFY(edit->toolTip().size() > tipStart.size() + 10);
        QVERIFY(edit->parentWidget()->findChildren<QLabel *>().isEmpty());
    }

    // A group counts as individual when its four shown values differ, not when its raw values do.
    void modesFollowTheShownValues_data()
    {
        QTest::addColumn<QList<int>>("bcap");
        QTest::addColumn<QList<int>>("bci");
        QTest::addColumn<bool>("bcapIndividual");
        QTest::addColumn<bool>("bciIndividual");
        const QList<int> equal{0x78, 0x78, 0x78, 0x78};
        QTest::newRow("all equal") << equal << equal << false << false;
        // 0x78 to 0x7B are 120 to 123 and all show 30; 0x64 to 0x67 are 100 to 103 and all show
        // 25. Both groups therefore stay in the common mode.
        QTest::newRow("differ below the quarter step") << QList<int>{0x78, 0x7B, 0x79, 0x7A}
                                                       << QList<int>{0x64, 0x67, 0x64, 0x65} << false << false;
        QTest::newRow("one bias with audio differs") << QList<int>{0x78, 0x78, 0x78, 0x8C} << equal << true << false;
        // Tubes 1, 3 and 4 agree, so only a comparison that includes tube 2 finds the difference.
        QTest::newRow("tubes 1 and 3 equal, 2 differs") << QList<int>{0x78, 0x8C, 0x78, 0x78} << equal << true << false;
        QTest::newRow("one idle bias differs") << equal << QList<int>{0x50, 0x64, 0x64, 0x64} << false << true;
        // 0x7C is 124 and shows 31, one raw step beyond the values that still show 30. Likewise
        // 0x68 is 104 and shows 26 instead of 25.
        QTest::newRow("both differ") << QList<int>{0x78, 0x7C, 0x78, 0x78} << QList<int>{0x64, 0x64, 0x64, 0x68}
                                     << true << true;
    }

    void modesFollowTheShownValues()
    {
        QFETCH(QList<int>, bcap);
        QFETCH(QList<int>, bci);
        QFETCH(bool, bcapIndividual);
        QFETCH(bool, bciIndividual);
        AppHarness h;
        HalvorixAppDelegate &c = *h.controller;
        // Start from the opposite modes so that each must switch.
        if (bcapIndividual) {
            c.device().modes().setUnEditBCAP(0);
            h.button("btnIndBCAP").setState(0);
        } else {
            c.device().modes().setEditBCAP();
            h.button("btnIndBCAP").setState(1);
        }
        if (bciIndividual) {
            c.device().modes().setUnEditBCI(0);
            h.button("btnIndBCI").setState(0);
        } else {
            c.device().modes().setEditBCI();
            h.button("btnIndBCI").setState(1);
        }
        putTubes(h.controller->session(), 0x00, bcap);
        putTubes(h.controller->session(), 0x08, bci);
        c.device().loadFields(2);
        QCOMPARE(h.button("btnIndBCAP").state(), bcapIndividual ? 1 : 0);
        QCOMPARE(h.button("btnIndBCI").state(), bciIndividual ? 1 : 0);
        for (int tube = 1; tube < 4; ++tube) {
            QCOMPARE(h.field("txtBCAP", tube).isEditable(), bcapIndividual);
            QCOMPARE(h.field("txtBCAP", tube).isBezeled(), bcapIndividual);
            QCOMPARE(h.tubeType(tube).isHidden(), !bcapIndividual);
            QCOMPARE(h.field("txtBCI", tube).isEditable(), bciIndividual);
            QCOMPARE(h.field("txtBCI", tube).textColor(), bciIndividual ? TextColor::Black : TextColor::White);
        }
        QVERIFY(h.field("txtBCAP1").isEditable());
        QVERIFY(h.field("txtBCI1").isEditable());
    }

    void reloadClosesTheFaultCurrentEditMode()
    {
        AppHarness h;
        HalvorixAppDelegate &c = *h.controller;
        h.button("btnEditFC").setState(1);
        c.device().modes().doEditFC(h.button("btnEditFC").widget());
        QVERIFY(h.field("txtFC1").isEditable());
        c.device().loadFields(2);
        for (TextField *fc : {&h.field("txtFC1"), &h.field("txtFC2")}) {
            QVERIFY(!fc->isEditable());
            QVERIFY(!fc->isBezeled());
        }
        QCOMPARE(h.button("btnEditFC").state(), 0);
    }

    void reloadLeavesAClosedFaultCurrentModeAlone()
    {
        AppHarness h;
        HalvorixAppDelegate &c = *h.controller;
        QVERIFY(!h.field("txtFC1").isEditable());
        h.button("btnEditFC").setState(1);
        c.device().loadFields(2);
        QVERIFY(!h.field("txtFC1").isEditable());
        QCOMPARE(h.button("btnEditFC").state(), 1);
    }
};

QTEST_MAIN(DisplayTest)
#include "test_display.moc"
