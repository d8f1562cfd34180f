// Edit modes of the device page and enabling the action controls together.
#include "history/HistoryRecord.h"
#include "support/ActionControls.h"
#include "support/AppHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QtTest>

namespace {


// Records, in order, the named widgets of the window whose enabled state changes.
class EnabledChanges : public QObject
{
public:
    // The filter goes on the application because a filter on the window would not see the events
    // sent to its child widgets. Recording starts with construction and ends with destruction, so
    // the object's scope sets what is counted.
    explicit EnabledChanges(QWidget *window) : window_(window) { qApp->installEventFilter(this); }
    ~EnabledChanges() override { qApp->removeEventFilter(this); }
    QStringList names;

protected:
    // A name is kept at its first change only, so a widget switched twice still appears once and
    // the list holds the order of first changes. Widgets without a name, or with Qt's internal
    // "qt_" prefix, cannot be matched to a control and are skipped.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(object);
        if (event->type() == QEvent::EnabledChange && widget && window_->isAncestorOf(widget)
            && !widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_")
            && !names.contains(widget->objectName()))
            names.append(widget->objectName());
        // False lets the event travel on, so watching does not alter how the widgets react.
        return false;
    }

private:
    QWidget *window_;
};

// Everything of the window that enabling must leave alone: field styles, visibility, button
// states, selections and enabled states.
QStringList look(const AppHarness &h, bool withEnabled)
{
    QStringList out;
    HalvorixAppDelegate &c = *h.controller;
    const std::array<TextField *, 15> fields{&c.device().txtBCAP1, &c.device().txtBCAP2, &c.device().txtBCAP3, &c.device().txtBCAP4, &c.device().txtBCI1,
                                             &c.device().txtBCI2,  &c.device().txtBCI3,  &c.device().txtBCI4,  &c.device().txtAT,    &c.device().txtFT,
                                             &c.device().txtFC1,   &c.device().txtFC2,   &c.device().txtAmpName, &c.device().txtNotes, &c.device().txtSerial};
    // Each field becomes one string, so two calls can be compared as plain lists. The wrapper's
    // editable flag and the line edit's own read-only flag are both recorded, which shows a change
    // that reaches only one of them.
    for (TextField *f : fields)
        out << QString("%1 e%2 b%3 s%4 c%5 ro%6 fr%7 h%8 %9")
                   .arg(f->widget()->objectName())
                   .arg(f->isEditable())
                   .arg(f->isBezeled())
                   .arg(f->isSelectable())
                   .arg(int(f->textColor()))
                   .arg(f->lineEdit()->isReadOnly())
                   .arg(f->lineEdit()->hasFrame())
                   .arg(f->isHidden())
                   .arg(f->stringValue());
    for (QAbstractButton *b : h.window->findChildren<QAbstractButton *>())
        out << QString("%1 st%2 h%3").arg(b->objectName()).arg(b->isChecked()).arg(b->isHidden());
    for (ComboBox *cb : c.device().cbTubeType)
        out << QString("%1 i%2 h%3").arg(cb->widget()->objectName()).arg(cb->indexOfSelectedItem()).arg(cb->isHidden());
    // The action controls are left out because their enabled state is exactly what enableActions
    // changes. Without the exclusion the lists from before and after a switch could not be equal.
    if (withEnabled)
        for (QWidget *w : h.window->findChildren<QWidget *>())
            if (!w->objectName().isEmpty() && !kActionControls.contains(w->objectName()))
                out << QString("%1 en%2").arg(w->objectName()).arg(w->isEnabled());
    return out;
}

// A started window that holds the keyboard focus.
void startActive(AppHarness &h)
{
    h.start();
    // QApplication::focusWidget() is null while no window of the application is active, so tests
    // that compare the focus need this wait before their first step.
    h.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
}

} // namespace

// Each test builds its own AppHarness, so no mode, text or focus carries over from one test to the
// next.
class EditModesTest : public QObject
{
    Q_OBJECT
private slots:
    void actionControlsStartDisabled()
    {
        AppHarness h;
        h.start();
        h.buildPages();
        for (const QString &name : kActionControls)
            QVERIFY2(!h.window->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
        // A disabled parent also disables its children, so the loop above would pass if the whole
        // window were off. This button being enabled rules that out.
        QVERIFY(h.window->ui.sleuthButton->isEnabled());
    }

    void enableActionsSwitchesExactlyTheActionControlsInOrder()
    {
        AppHarness h;
        h.start();
        h.buildPages();
        // True comes first because the controls start disabled. Qt sends EnabledChange only when
        // the state really changes, so starting with false would record no names.
        for (const bool flag : {true, false}) {
            const QStringList before = look(h, true);
            // A new recorder in each pass starts with an empty list, so the names from enabling do
            // not hide those from disabling.
            EnabledChanges changes(h.window.get());
            h.controller->device().enableActions(flag);
            // Comparing whole lists checks three things at once: no control is missed, no other
            // named widget changes, and the order matches.
            QCOMPARE(changes.names, kActionControls);
            for (const QString &name : kActionControls)
                QCOMPARE(h.window->findChild<QWidget *>(name)->isEnabled(), flag);
            QCOMPARE(look(h, true), before);
        }
    }

    void disablingAndEnablingKeepsModesAndStyles()
    {
        AppHarness h;
        h.start();
        HalvorixAppDelegate &c = *h.controller;
        c.device().enableActions(true);
        // The two bias rows are put in opposite modes, so a switch that reset both to the same
        // mode would show up in the comparison.
        c.device().setUnEditBCAP(0);      // common: tubes 2-4 locked, their combos hidden
        c.device().setEditBCI();          // individual
        c.device().doEditFC(nullptr);     // fault current editable
        c.device().doEditAmpName(nullptr);
        c.device().btnIndBCI.setState(1);
        c.device().cbTubeType1.selectItemAtIndex(3);
        const QStringList before = look(h, false);
        c.device().enableActions(false);
        c.device().enableActions(true);
        QCOMPARE(look(h, false), before);
        // Enabled and editable are separate states: tube 2 is enabled again with the action
        // controls, yet stays locked by common mode.
        QVERIFY(c.device().txtBCAP2.isEnabled());
        QVERIFY(!c.device().txtBCAP2.isEditable());
        QVERIFY(c.history().btnRestore.isHidden()); // enabled again, still hidden
    }

    void biasTogglesSwitchModes_data()
    {
        QTest::addColumn<bool>("audio"); // bias with audio (true) or idle bias
        QTest::newRow("bias with audio") << true;
        QTest::newRow("idle bias") << false;
    }

    void biasTogglesSwitchModes()
    {
        QFETCH(bool, audio);
        AppHarness h;
        startActive(h);
        HalvorixAppDelegate &c = *h.controller;
        c.device().enableActions(true);
        const auto &fields = audio ? c.device().txtBCAP : c.device().txtBCI;
        Button &toggle = audio ? c.device().btnIndBCAP : c.device().btnIndBCI;
        // Start in common mode: tubes 2-4 follow tube 1 as it is typed, also on a hidden combo.
        audio ? c.device().setUnEditBCAP(0) : c.device().setUnEditBCI(0);
        // The mode was set by a direct call, so the toggle is set to match: 0 stands for common
        // and 1 for individual. The first click must therefore lead to individual.
        toggle.setState(0);
        fields[0]->setStringValue(QStringLiteral("30"));
        c.device().cbTubeType1.selectItemAtIndex(2);
        c.device().cbTubeType3.selectItemAtIndex(5); // a hidden combo follows tube 1's
        for (int t = 0; t < 4; ++t)
            QCOMPARE(fields[t]->stringValue(), QStringLiteral("30"));
        // With audio, tube 3's choice of 5 gives way to tube 1's 2. In the idle bias row the
        // combos stay visible and independent, so 5 remains.
        QCOMPARE(c.device().cbTubeType3.indexOfSelectedItem(), audio ? 2 : 5);

        // The focus starts outside the bias fields, and click() does not move it by itself, so any
        // later move comes from the mode switch.
        c.device().txtNotes.becomeFirstResponder();
        toggle.button()->click(); // to individual: the focus stays
        QCOMPARE(toggle.state(), 1);
        QCOMPARE(QApplication::focusWidget(), c.device().txtNotes.widget());
        for (int t = 1; t < 4; ++t) {
            QVERIFY(fields[t]->isEditable() && fields[t]->isBezeled() && fields[t]->isSelectable());
            QCOMPARE(fields[t]->textColor(), TextColor::Black);
            if (audio)
                QVERIFY(!c.device().cbTubeType[t]->isHidden());
        }
        // Four different values show that the tubes no longer follow tube 1; with equal ones a
        // leftover link would go unnoticed.
        const QStringList texts{"30", "31", "32", "33"};
        for (int t = 0; t < 4; ++t)
            fields[t]->setStringValue(texts[t]);
        // Tube 3 gets a type other than tube 1's index 2, so the return to common mode has
        // something to overwrite.
        if (audio)
            c.device().cbTubeType3.selectItemAtIndex(5);
        for (int t = 0; t < 4; ++t)
            QCOMPARE(fields[t]->stringValue(), texts[t]);

        toggle.button()->click(); // back to common: the focus goes to tube 1
        QCOMPARE(toggle.state(), 0);
        QCOMPARE(QApplication::focusWidget(), fields[0]->widget());
        for (int t = 1; t < 4; ++t) {
            QVERIFY(!fields[t]->isEditable() && !fields[t]->isBezeled() && !fields[t]->isSelectable());
            QCOMPARE(fields[t]->textColor(), TextColor::White);
            // Only the bias with audio hides the combos of tubes 2-4; for idle bias the expected
            // value is false.
            QCOMPARE(c.device().cbTubeType[t]->isHidden(), audio);
        }
        // What a Save would send: tube 1's value (and type) for every tube, as the fields show.
        const SettingsInput pending = c.device().settingsInWindow();
        // The typed 31, 32 and 33 are gone: every field shows "30" again, and the pending settings
        // carry the number 30 for all four tubes.
        for (int t = 0; t < 4; ++t) {
            QCOMPARE(fields[t]->stringValue(), texts[0]);
            QCOMPARE(audio ? pending.bcap[t] : pending.bci[t], 30);
        }
        if (audio)
            QCOMPARE(c.device().cbTubeType3.indexOfSelectedItem(), 2);
        // The other quantity was not touched.
        const auto &other = audio ? c.device().txtBCI : c.device().txtBCAP;
        QVERIFY(other[1]->isEditable());
    }

    void editFaultCurrentTwiceRestoresTheFields()
    {
        AppHarness h;
        startActive(h);
        HalvorixAppDelegate &c = *h.controller;
        c.device().enableActions(true);
        // The snapshot is taken before the edit button is shown, and it includes the hidden state
        // of buttons. The button must be hidden again before the final comparison.
        const QStringList before = look(h, false);
        // Starting in the second field shows that opening the edit leaves the focus where it is
        // instead of jumping to the first.
        c.device().txtFC2.becomeFirstResponder();
        h.device().btnEditFC.button()->setHidden(false); // clickable only without the restricted editor
        h.device().btnEditFC.button()->click();
        for (TextField *fc : {&c.device().txtFC1, &c.device().txtFC2})
            QVERIFY(fc->isEditable() && fc->isBezeled());
        QCOMPARE(QApplication::focusWidget(), c.device().txtFC2.widget());
        h.device().btnEditFC.button()->click();
        QCOMPARE(QApplication::focusWidget(), c.device().txtNotes.widget());
        h.device().btnEditFC.button()->setHidden(true);
        QCOMPARE(look(h, false), before);
    }

    void amplifierNameEditAndSave()
    {
        AppHarness h;
        startActive(h);
        QVERIFY(h.connectModule());
        HalvorixAppDelegate &c = *h.controller;
        QVERIFY(!c.device().txtAmpName.isEditable());
        QVERIFY(c.device().btnSaveAmpName.isHidden());

        h.device().btnEditAmpName.button()->click();
        QVERIFY(c.device().txtAmpName.isSelectable() && c.device().txtAmpName.isEditable() && c.device().txtAmpName.isBezeled());
        QVERIFY(c.device().btnEditAmpName.isHidden());
        QVERIFY(!c.device().btnSaveAmpName.isHidden());

        c.device().txtAmpName.setStringValue("Stage left");
        c.device().txtBCAP1.setStringValue("999"); // would fail validation; the name save does not validate or send it
        h.device().btnSaveAmpName.button()->click();
        QVERIFY(!c.device().txtAmpName.isSelectable() && !c.device().txtAmpName.isEditable() && !c.device().txtAmpName.isBezeled());
        QVERIFY(!c.device().btnEditAmpName.isHidden());
        QVERIFY(c.device().btnSaveAmpName.isHidden());
        QCOMPARE(QApplication::focusWidget(), c.device().txtNotes.widget());
        QCOMPARE(c.device().txtNotes.stringValue(), "Updating Amp Serial No");
        QCOMPARE(c.device().txtBCAP1.stringValue(), "999"); // still in the draft, unsent
        QVERIFY(c.device().txtBCAP1.lineEdit()->font().bold());
        QVERIFY(h.alerts.asked.isEmpty());

        // The newest record is the first line of the file. It is read before waiting for the run,
        // so the record has to be written by the time the click returns.
        const QString top = QString::fromUtf8(h.readHomeFile("halvorix.txt")).section(u'\n', 0, 0);
        const QStringList fields = top.split(kFieldSeparator);
        // value() gives an empty string for an index past the end, so a record that is too short
        // fails the comparison instead of stopping the program.
        QCOMPARE(fields.value(FieldAmpName), "Stage left");
        QCOMPARE(fields.value(FieldNotes), "Updating Amp Serial No");
        QCOMPARE(fields.value(FieldBiasAudio1), "30"); // the module's value went, not the edit
        QVERIFY(h.waitForRun());
        QCOMPARE(h.programmerCalls().last().value(1), "-ME");
    }
};

// The macro creates the QApplication that widgets and the qApp event filter need. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(EditModesTest)
#include "test_edit_modes.moc"
