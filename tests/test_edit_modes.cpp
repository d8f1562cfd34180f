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
    const std::array<TextField *, 15> fields{&h.field("txtBCAP1"), &h.field("txtBCAP2"), &h.field("txtBCAP3"), &h.field("txtBCAP4"), &h.field("txtBCI1"),
                                             &h.field("txtBCI2"),  &h.field("txtBCI3"),  &h.field("txtBCI4"),  &h.field("txtAT"),    &h.field("txtFT"),
                                             &h.field("txtFC1"),   &h.field("txtFC2"),   &h.field("txtAmpName"), &h.field("txtNotes"), &h.field("txtSerial")};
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
    for (ComboBox *cb : h.tubeTypes())
        out << QString("%1 i%2 h%3").arg(cb->widget()->objectName()).arg(cb->indexOfSelectedItem()).arg(cb->isHidden());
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
        c.device().modes().setUnEditBCAP(0);      // common: tubes 2-4 locked, their combos hidden
        c.device().modes().setEditBCI();          // individual
        c.device().modes().doEditFC(nullptr);     // fault current editable
        c.device().modes().doEditAmpName(nullptr);
        h.button("btnIndBCI").setState(1);
        h.tubeType(0).selectItemAtIndex(3);
        const QStringList before = look(h, false);
        c.device().enableActions(false);
        c.device().enableActions(true);
        QCOMPARE(look(h, false), before);
        QVERIFY(h.field("txtBCAP2").isEnabled());
        QVERIFY(!h.field("txtBCAP2").isEditable());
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
        const char *fields = audio ? "txtBCAP" : "txtBCI"; // the four tubes' fields
        Button &toggle = audio ? h.button("btnIndBCAP") : h.button("btnIndBCI");
        // Start in common mode: tubes 2-4 follow tube 1 as it is typed, also on a hidden combo.
        audio ? c.device().modes().setUnEditBCAP(0) : c.device().modes().setUnEditBCI(0);
        toggle.setState(0);
        h.field(fields, 0).setStringValue(QStringLiteral("30"));
        h.tubeType(0).selectItemAtIndex(2);
        h.tubeType(2).selectItemAtIndex(5); // a hidden combo follows tube 1's
        for (int t = 0; t < 4; ++t)
            QCOMPARE(h.field(fields, t).stringValue(), QStringLiteral("30"));
        QCOMPARE(h.tubeType(2).indexOfSelectedItem(), audio ? 2 : 5);

        h.field("txtNotes").becomeFirstResponder();
        toggle.button()->click(); // to individual: the focus stays
        QCOMPARE(toggle.state(), 1);
        QCOMPARE(QApplication::focusWidget(), h.field("txtNotes").widget());
        for (int t = 1; t < 4; ++t) {
            QVERIFY(h.field(fields, t).isEditable() && h.field(fields, t).isBezeled() && h.field(fields, t).isSelectable());
            QCOMPARE(h.field(fields, t).textColor(), TextColor::Black);
            if (audio)
                QVERIFY(!h.tubeType(t).isHidden());
        }
        const QStringList texts{"30", "31", "32", "33"};
        for (int t = 0; t < 4; ++t)
            h.field(fields, t).setStringValue(texts[t]);
        if (audio)
            h.tubeType(2).selectItemAtIndex(5);
        for (int t = 0; t < 4; ++t)
            QCOMPARE(h.field(fields, t).stringValue(), texts[t]);

        toggle.button()->click(); // back to common: the focus goes to tube 1
        QCOMPARE(toggle.state(), 0);
        QCOMPARE(QApplication::focusWidget(), h.field(fields, 0).widget());
        for (int t = 1; t < 4; ++t) {
            QVERIFY(!h.field(fields, t).isEditable() && !h.field(fields, t).isBezeled() && !h.field(fields, t).isSelectable());
            QCOMPARE(h.field(fields, t).textColor(), TextColor::White);
            QCOMPARE(h.tubeType(t).isHidden(), audio);
        }
        // What a Save would send: tube 1's value (and type) for every tube, as the fields show.
        const SettingsInput pending = c.device().settingsInWindow();
        for (int t = 0; t < 4; ++t) {
            QCOMPARE(h.field(fields, t).stringValue(), texts[0]);
            QCOMPARE(audio ? pending.bcap[t] : pending.bci[t], 30);
        }
        if (audio)
            QCOMPARE(h.tubeType(2).indexOfSelectedItem(), 2);
        // The other quantity was not touched.
        QVERIFY(h.field(audio ? "txtBCI" : "txtBCAP", 1).isEditable());
    }

    void editFaultCurrentTwiceRestoresTheFields()
    {
        AppHarness h;
        startActive(h);
        HalvorixAppDelegate &c = *h.controller;
        c.device().enableActions(true);
        const QStringList before = look(h, false);
        h.field("txtFC2").becomeFirstResponder();
        h.button("btnEditFC").button()->setHidden(false); // clickable only without the restricted editor
        h.button("btnEditFC").button()->click();
        for (TextField *fc : {&h.field("txtFC1"), &h.field("txtFC2")})
            QVERIFY(fc->isEditable() && fc->isBezeled());
        QCOMPARE(QApplication::focusWidget(), h.field("txtFC2").widget());
        h.button("btnEditFC").button()->click();
        QCOMPARE(QApplication::focusWidget(), h.field("txtNotes").widget());
        h.button("btnEditFC").button()->setHidden(true);
        QCOMPARE(look(h, false), before);
    }

    void amplifierNameEditAndSave()
    {
        AppHarness h;
        startActive(h);
        QVERIFY(h.connectModule());
        QVERIFY(!h.field("txtAmpName").isEditable());
        QVERIFY(h.button("btnSaveAmpName").isHidden());

        h.button("btnEditAmpName").button()->click();
        QVERIFY(h.field("txtAmpName").isSelectable() && h.field("txtAmpName").isEditable() && h.field("txtAmpName").isBezeled());
        QVERIFY(h.button("btnEditAmpName").isHidden());
        QVERIFY(!h.button("btnSaveAmpName").isHidden());

        h.field("txtAmpName").setStringValue("Stage left");
        h.field("txtBCAP1").setStringValue("999"); // would fail validation; the name save does not validate or send it
        h.button("btnSaveAmpName").button()->click();
        QVERIFY(!h.field("txtAmpName").isSelectable() && !h.field("txtAmpName").isEditable() && !h.field("txtAmpName").isBezeled());
        QVERIFY(!h.button("btnEditAmpName").isHidden());
        QVERIFY(h.button("btnSaveAmpName").isHidden());
        QCOMPARE(QApplication::focusWidget(), h.field("txtNotes").widget());
        QCOMPARE(h.field("txtNotes").stringValue(), "Updating Amp Serial No");
        QCOMPARE(h.field("txtBCAP1").stringValue(), "999"); // still in the draft, unsent
        QVERIFY(h.field("txtBCAP1").lineEdit()->font().bold());
        QVERIFY(h.alerts.asked.isEmpty());

        const QString top = QString::fromUtf8(h.readHomeFile("halvorix.txt")).section(u'\n', 0, 0);
        const QStringList fields = top.split(kFieldSeparator);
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
