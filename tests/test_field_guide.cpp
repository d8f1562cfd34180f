// The settings fields guide the typing in the window against the simulator: ranges and units in
// tooltips and hints that follow the tube type, why a locked field is locked, digits only, and a
// failed check's fields marked and focused with every failing check in one alert.
#include "support/AppHarness.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

QLineEdit *field(const AppHarness &h, const char *name) { return h.window->findChild<QLineEdit *>(QLatin1String(name)); }

void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

const QString kTubeRange =
    QStringLiteral("Acceptable range for Tube %1 - Bias Current Audio Present (mA) is 10-100, please check your input.");
const QString kThreshold = QStringLiteral("Acceptable range for Audio Threshold Value is 1-100, please check your input.");
const QString kFaultTime = QStringLiteral("Acceptable range for Fault Time (Seconds) is 1-10, please check your input.");
const QString kGap = QStringLiteral("Fault Currents should have a difference of at least 5 (mA), please check your input.");

} // namespace

class FieldGuideTest : public QObject
{
    Q_OBJECT

    static bool connect(AppHarness &h, Restrictions restrictions)
    {
        h.controller->setRestrictions(restrictions); // before start-up, which locks what they keep
        h.start();
        return h.connectModule();
    }

private slots:
    void rangeFollowsTheTubeType()
    {
        AppHarness h;
        QVERIFY(connect(h, Restrictions::none()));
        QLineEdit *bias = field(h, "txtBCAP1");
        auto *hint = h.window->findChild<QLabel *>(QStringLiteral("lblBCAPUnit1"));
        QCOMPARE(hint->text(), QStringLiteral("10\u2013100 mA"));
        QCOMPARE(bias->toolTip(), QStringLiteral("Bias current with audio, tube 1: 10\u2013100 mA (no tube type)"));

        h.tubeType(0).comboBox()->setCurrentIndex(4); // 6550: 20-30 mA
        QCOMPARE(hint->text(), QStringLiteral("20\u201330 mA"));
        QCOMPARE(bias->toolTip(), QStringLiteral("Bias current with audio, tube 1: 20\u201330 mA (6550)"));
        // In common mode the other tubes follow tube 1's type, and say so.
        QVERIFY(field(h, "txtBCAP3")->toolTip().startsWith(QStringLiteral("Bias current with audio, tube 3: 20\u201330 mA (6550)\n")));
        QVERIFY(field(h, "txtBCAP3")->toolTip().contains(QStringLiteral("Follows tube 1")));
    }

    void lockedFieldsSayWhy_data()
    {
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("unlock"); // a toggle that opens the field, or none
        QTest::addColumn<QString>("reason");
        QTest::newRow("idle bias of tube 2") << false << "txtBCI2" << "btnIndBCI" << "Follows tube 1";
        QTest::newRow("fault current minimum") << false << "txtFC1" << "btnEditFC" << "Press Edit";
        QTest::newRow("restricted fault time") << true << "txtFT" << "" << "restricted editor";
        QTest::newRow("restricted fault current") << true << "txtFC2" << "" << "restricted editor";
    }
    void lockedFieldsSayWhy()
    {
        QFETCH(bool, restricted);
        QFETCH(QString, field);
        QFETCH(QString, unlock);
        QFETCH(QString, reason);
        AppHarness h;
        QVERIFY(connect(h, restricted ? Restrictions::restricted() : Restrictions::none()));
        auto *edit = h.window->findChild<QLineEdit *>(field);
        QVERIFY(edit->isReadOnly());
        QVERIFY2(edit->toolTip().contains(reason), qPrintable(edit->toolTip()));
        if (unlock.isEmpty())
            return;
        h.window->findChild<QPushButton *>(unlock)->click();
        QVERIFY(!edit->isReadOnly());
        QVERIFY2(!edit->toolTip().contains(u'\n'), qPrintable(edit->toolTip())); // open: the range alone
    }

    void typingKeepsOnlyDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fraction") << "30.5" << "305";
        QTest::newRow("decimal comma") << "29,7" << "297";
        QTest::newRow("letters and sign") << "-a4b0" << "40";
    }
    void typingKeepsOnlyDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        AppHarness h;
        QVERIFY(connect(h, Restrictions::none()));
        QLineEdit *edit = field(h, "txtAT");
        type(edit, typed);
        QCOMPARE(edit->text(), shown);
    }

    // The alert leads with the message the checks decide (the last failing one) and lists the
    // others in the order the checks ran; every field at fault is marked, the named one focused.
    void failedCheckMarksAndFocusesItsField_data()
    {
        QTest::addColumn<QStringList>("typed"); // field, text, field, text...
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QString>("focused");
        QTest::newRow("one field") << QStringList{"txtAT", "500"} << kThreshold << QStringList{}
                                   << QStringList{"txtAT"} << "txtAT";
        QTest::newRow("three checks")
            << QStringList{"txtAT", "0", "txtFT", "50", "txtBCAP1", "5"} << kFaultTime
            // common mode: tube 1's value is every tube's, each tube's check fails
            << QStringList{kTubeRange.arg(4), kTubeRange.arg(3), kTubeRange.arg(2), kTubeRange.arg(1), kThreshold}
            << QStringList{"txtBCAP1", "txtAT", "txtFT"} << "txtFT";
    }
    void failedCheckMarksAndFocusesItsField()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, others);
        QFETCH(QStringList, marked);
        QFETCH(QString, focused);
        AppHarness h;
        QVERIFY(connect(h, Restrictions::none()));
        for (int i = 0; i + 1 < typed.size(); i += 2)
            type(h.window->findChild<QLineEdit *>(typed[i]), typed[i + 1]);
        const int calls = int(h.programmerCalls().size());
        h.button("btnSave").button()->click();

        QCOMPARE(h.alerts.asked.size(), 1);
        QCOMPARE(h.alerts.asked[0].message, message);
        QCOMPARE(h.alerts.asked[0].informativeText, others.join(u'\n'));
        QCOMPARE(int(h.programmerCalls().size()), calls); // nothing sent
        QStringList markedNow;
        for (QLineEdit *edit : h.window->findChildren<QLineEdit *>())
            if (h.device().guide().isMarked(edit))
                markedNow.append(edit->objectName());
        markedNow.sort();
        marked.sort();
        QCOMPARE(markedNow, marked);
        QCOMPARE(QApplication::focusWidget(), h.window->findChild<QLineEdit *>(focused));

        // Typing into a marked field takes its mark away; the others keep theirs until they pass.
        QLineEdit *first = h.window->findChild<QLineEdit *>(marked.first());
        type(first, QStringLiteral("50"));
        QVERIFY(!h.device().guide().isMarked(first));
        QCOMPARE(h.device().guide().isMarked(h.window->findChild<QLineEdit *>(focused)), marked.size() > 1);
    }

    // A value outside its range is marked as it is typed, its tooltip naming the range; one
    // inside it is not. Save still runs every check.
    void aValueOutsideItsRangeIsMarkedAsTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("range");
        QTest::newRow("bias above") << "txtBCAP1" << "150" << true << "10\u2013100 mA";
        QTest::newRow("bias inside") << "txtBCAP1" << "42" << false << "10\u2013100 mA";
        QTest::newRow("threshold below") << "txtAT" << "0" << true << "1\u2013100";
        QTest::newRow("fault time above") << "txtFT" << "11" << true << "1\u201310 s";
    }
    void aValueOutsideItsRangeIsMarkedAsTyped()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, marked);
        QFETCH(QString, range);
        AppHarness h;
        QVERIFY(connect(h, Restrictions::none()));
        QLineEdit *edit = h.window->findChild<QLineEdit *>(name);
        type(edit, text);
        QCOMPARE(h.device().guide().isMarked(edit), marked);
        QVERIFY(h.alerts.asked.isEmpty()); // marked, not asked
        if (!marked)
            return;
        // The tooltip shows the guide's state: the range missed, the field's own range, the unsent edit.
        const QStringList lines = edit->toolTip().split(u'\n');
        QCOMPARE(lines.value(0), QStringLiteral("Outside its range: ") + range);
        QVERIFY2(lines.value(1).contains(QStringLiteral(": ") + range), qPrintable(lines.value(1)));
        QCOMPARE(lines.last(), QStringLiteral("Changed, not yet saved to the module"));
        const int calls = int(h.programmerCalls().size());
        h.button("btnSave").button()->click();
        QCOMPARE(h.alerts.asked.size(), 1); // the checks' own alert
        QCOMPARE(int(h.programmerCalls().size()), calls);
        // Typed back inside its range, the field loses the mark and the tooltip its first line.
        type(edit, QStringLiteral("10"));
        QVERIFY(!h.device().guide().isMarked(edit));
        QVERIFY2(edit->toolTip().startsWith(lines.value(1)), qPrintable(edit->toolTip()));
    }

    void missingTubeTypeMarksItsList()
    {
        AppHarness h;
        QVERIFY(connect(h, Restrictions::restricted()));
        h.button("btnSave").button()->click();
        QCOMPARE(h.alerts.messages(), QStringList{QStringLiteral("You must select a Tube Type for Tube 1")});
        QComboBox *types = h.tubeType(0).comboBox();
        QVERIFY(h.device().guide().isMarked(types));
        QCOMPARE(QApplication::focusWidget(), types);
        types->setCurrentIndex(1);
        QVERIFY(!h.device().guide().isMarked(types));
    }

    void fieldsAtFaultApartFromEachOther()
    {
        // Fault currents too close: both fields are at fault, the gap message names them both.
        AppHarness h;
        QVERIFY(connect(h, Restrictions::none()));
        h.button("btnEditFC").button()->click();
        type(field(h, "txtFC1"), QStringLiteral("98"));
        h.button("btnSave").button()->click();
        QCOMPARE(h.alerts.messages(), QStringList{kGap});
        QVERIFY(h.device().guide().isMarked(field(h, "txtFC1")));
        QVERIFY(h.device().guide().isMarked(field(h, "txtFC2")));
        QCOMPARE(QApplication::focusWidget(), field(h, "txtFC1"));
    }
};

QTEST_MAIN(FieldGuideTest)
#include "test_field_guide.moc"
