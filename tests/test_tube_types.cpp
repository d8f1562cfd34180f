// Tube types: a chosen type pulls its tube's bias into range; connecting resets the choices.
#include "settings/TubeRanges.h"
#include "support/AppHarness.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

namespace {

// Chooses item `type` for `tube` (0-3) the way a user does: select, then the action.
void chooseType(AppHarness &h, int tube, int type)
{
    h.tubeType(tube).selectItemAtIndex(type);
    h.device().doTubeType(tube);
}

} // namespace

class TubeTypesTest : public QObject
{
    Q_OBJECT
private slots:
    void choosingATypePullsBiasIntoRange_data()
    {
        QTest::addColumn<int>("tube");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("hint"); // the hint line after the choice; empty: hidden
        // Type 4 (6550) is 20-30 mA with default 25; type 3 (KT88) is 20-45 mA with default 30.
        const auto pulled = [](int tube, int typed, int maximum, const char *type, int set) {
            return QStringLiteral("Bias current with audio, tube %1: %2 mA is outside 20\u2013%3 mA for %4, set to %5 mA")
                .arg(tube).arg(typed).arg(maximum).arg(QLatin1StringView(type)).arg(set);
        };
        const auto to6550 = [&pulled](int typed) { return pulled(1, typed, 30, "6550", 25); };
        QTest::newRow("above maximum") << 0 << 4 << "45" << "25" << to6550(45);
        QTest::newRow("at maximum stays") << 0 << 4 << "30" << "30" << QString();
        QTest::newRow("at minimum stays") << 0 << 4 << "20" << "20" << QString();
        QTest::newRow("one above") << 0 << 4 << "31" << "25" << to6550(31);
        QTest::newRow("one below") << 0 << 4 << "19" << "25" << to6550(19);
        QTest::newRow("empty") << 0 << 4 << "" << "25" << to6550(0);
        QTest::newRow("letters") << 0 << 4 << "mA" << "25" << to6550(0);
        QTest::newRow("negative") << 0 << 4 << "-5" << "25" << to6550(-5);
        QTest::newRow("number with unit stays") << 0 << 4 << "22 mA" << "22 mA" << QString();
        QTest::newRow("tube 3, type 3") << 2 << 3 << "46" << "30" << pulled(3, 46, 45, "KT88", 30);
        QTest::newRow("tube 4, type 7 keeps 55") << 3 << 7 << "55" << "55" << QString();
        QTest::newRow("tube 2, no type") << 1 << 0 << "5" << "5" << QString();
    }

    void choosingATypePullsBiasIntoRange()
    {
        QFETCH(int, tube);
        QFETCH(int, type);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, hint);
        AppHarness h;
        HalvorixAppDelegate &c = *h.controller;
        c.device().loadTubeRange();
        const QStringList others{"101", "102", "103", "104"};
        for (int t = 0; t < 4; ++t)
            h.field("txtBCAP", t).setStringValue(t == tube ? before : others[t]);
        chooseType(h, tube, type);
        for (int t = 0; t < 4; ++t)
            QCOMPARE(h.field("txtBCAP", t).stringValue(), t == tube ? after : others[t]);
        QCOMPARE(h.window->ui.lblHint->text(), hint);
        QCOMPARE(h.window->ui.lblHint->isHidden(), hint.isEmpty());
    }

    void noTypeAfterATypeKeepsTheValue()
    {
        AppHarness h;
        HalvorixAppDelegate &c = *h.controller;
        c.device().loadTubeRange();
        h.field("txtBCAP1").setStringValue("45");
        chooseType(h, 0, 4);
        QCOMPARE(h.field("txtBCAP1").stringValue(), "25");
        // 5 lies outside the no-type row's range: choosing item 0 still leaves it alone.
        h.field("txtBCAP1").setStringValue("5");
        chooseType(h, 0, 0);
        QCOMPARE(h.field("txtBCAP1").stringValue(), "5");
    }

    void loadTubeRangeResetsTheCombos()
    {
        AppHarness h;
        HalvorixAppDelegate &c = *h.controller;
        const QStringList values{"45", "-5", "", "abc"};
        for (int t = 0; t < 4; ++t) {
            h.tubeType(t).selectItemAtIndex(t + 2);
            h.field("txtBCAP", t).setStringValue(values[t]);
        }
        c.device().loadTubeRange();
        for (int t = 0; t < 4; ++t) {
            QCOMPARE(h.tubeType(t).indexOfSelectedItem(), 0);
            QCOMPARE(h.field("txtBCAP", t).stringValue(), values[t]);
        }
        QCOMPARE(tubeRangeRow(0).defaultMa, 25);
        QCOMPARE(tubeRangeRow(0).minimumMa, 10);
        QCOMPARE(tubeRangeRow(0).maximumMa, 100);
        QCOMPARE(&tubeRangeRow(10), &tubeRangeRow(0)); // no item beyond the table
    }

    void everyComboListsTheSameTenFixedItems()
    {
        AppHarness h;
        QComboBox *first = h.tubeType(0).comboBox();
        QCOMPARE(first->count(), 10);
        for (ComboBox *combo : h.tubeTypes()) {
            QVERIFY(!combo->comboBox()->isEditable());
            for (int i = 0; i < 10; ++i)
                QCOMPARE(combo->comboBox()->itemText(i), first->itemText(i));
        }
    }
};

QTEST_MAIN(TubeTypesTest)
#include "test_tube_types.moc"
