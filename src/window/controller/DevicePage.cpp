// The device page's controls, their binding to the settings draft, and Save.
#include "controller/DevicePage.h"

#include "controller/HalvorixAppDelegate.h"
#include "controller/HistoryPage.h"
#include "controller/ModuleLink.h"
#include "controller/WriteSteps.h"
#include "session/SettingsDraft.h"
#include "session/TubeTypeLog.h"
#include "session/WriteRequests.h"
#include "settings/CellValues.h"
#include "ui/Alerts.h"
#include "ui/FormPage.h"
#include "ui/MainWindow.h"
#include "ui/PageLayout.h"
#include "ui/ValueLabels.h"
#include "ui_DevicePage.h"

#include <QComboBox>
#include <QLineEdit>

DevicePage::DevicePage(HalvorixAppDelegate &app, MainWindow *window) : DevicePage(app, window, *window->ui.tabDevice) {}

DevicePage::DevicePage(HalvorixAppDelegate &app, MainWindow *window, FormPage &page)
    : txtNotes(page, "txtNotes"), txtAmpName(page, "txtAmpName"),
      txtBCAP1(page, "txtBCAP1"), txtBCAP2(page, "txtBCAP2"), txtBCAP3(page, "txtBCAP3"),
      txtBCAP4(page, "txtBCAP4"),
      txtBCI1(page, "txtBCI1"), txtBCI2(page, "txtBCI2"), txtBCI3(page, "txtBCI3"),
      txtBCI4(page, "txtBCI4"),
      txtAT(page, "txtAT"), txtFT(page, "txtFT"), txtFC1(page, "txtFC1"), txtFC2(page, "txtFC2"),
      txtVer(page, "txtVer"), txtSerial(page, "txtSerial"), txtTotal(page, "txtTotal"),
      txtAudio(page, "txtAudio"), txtIdle(page, "txtIdle"),
      txtT1(page, "txtT1"), txtT2(page, "txtT2"), txtT3(page, "txtT3"), txtT4(page, "txtT4"),
      btnSave(page, "btnSave"), btnDisconnect(page, "btnDisconnect"), btnRefresh(page, "btnRefresh"),
      btnHistory(page, "btnHistory"),
      btnResetTSH(page, "btnResetTSH"), btnResetDWA(page, "btnResetDWA"),
      btnResetF1(page, "btnResetF1"), btnResetF2(page, "btnResetF2"), btnResetF3(page, "btnResetF3"),
      btnResetF4(page, "btnResetF4"),
      btnEditAmpName(page, "btnEditAmpName"), btnSaveAmpName(page, "btnSaveAmpName"),
      btnIndBCAP(page, "btnIndBCAP"), btnIndBCI(page, "btnIndBCI"), btnEditFC(page, "btnEditFC"),
      cbTubeType1(page, "cbTubeType1"), cbTubeType2(page, "cbTubeType2"),
      cbTubeType3(page, "cbTubeType3"), cbTubeType4(page, "cbTubeType4"),
      boxInfo(page, "boxInfo"), boxTimer(page, "boxTimer"), boxFault(page, "boxFault"), app_(app),
      page_(page), binder_(app.draft()), guide_(*this, app.alerts())
{
    page_.setForm([this](QWidget *content) {
        form_ = std::make_unique<Ui::DeviceForm>();
        form_->setupUi(content);
        applyValueLabels(*form_, content);
        scrollDevicePage(*form_);
    });
    connect(&page_, &FormPage::built, this, [this, window] { bindForm(window); });
}

DevicePage::~DevicePage() = default;

Ui::DeviceForm &DevicePage::form()
{
    page_.build();
    return *form_;
}

void DevicePage::bindForm(MainWindow *window)
{
    bindActions(window);
    guide_.bindForm(*form_);
    bindDraft();
    guide_.followModes();
    // What start-up and the runs set before the page was built.
    txtAmpName.setSelectable(false); // the amplifier-name edit mode starts closed
    if (app_.restrictions().restrictedEditor) {
        txtFT.setSelectable(false);
        txtFT.setEditable(false);
        txtFT.setBezeled(false);
        btnEditFC.setHidden(true);
    }
    guide_.refresh();
    showActionsEnabled();
}

void DevicePage::bindDraft()
{
    SettingsDraft &draft = app_.draft();
    // Edits go into the draft; the draft fills the controls. A control showing what the draft
    // does not take (a tube that follows tube 1) is put back at once.
    // Each edit is an undo step; a field's keystrokes join into one. The settings' fields are
    // the binder's; the tube types, name and notes are the page's own.
    binder_.bind(&page_);
    for (int tube = 0; tube < 4; ++tube)
        connect(cbTubeType[tube]->comboBox(), &QComboBox::currentIndexChanged, this, [this, &draft, tube](int index) {
            const SettingsDraft::Step step(draft, choosingTubeType(tube, false));
            draft.setTubeType(tube, index);
            if (index != draft.tubeType(tube))
                showDraft();
        });
    const std::pair<TextField *, void (SettingsDraft::*)(const QString &)> texts[] = {
        {&txtAmpName, &SettingsDraft::setAmpName}, {&txtNotes, &SettingsDraft::setNotes}};
    for (int i = 0; i < 2; ++i)
        connect(texts[i].first->lineEdit(), &QLineEdit::textChanged, this,
                [this, &draft, key = int(binder_.fields().size()) + i, text = texts[i]](const QString &now) {
                    const SettingsDraft::Step step(draft, SettingsBinder::typing(*text.first->lineEdit(), key));
                    (draft.*text.second)(now);
                });
    connect(&draft, &SettingsDraft::changed, this, [this] { showDraft(); });
    connect(&draft, &SettingsDraft::imageTaken, this, [this] { showDraft(true); });
    showDraft();
}

void DevicePage::bindActions(MainWindow *)
{
    Ui::DeviceForm &ui = *form_;
    const auto on = [this](QAbstractButton *button, auto action) {
        connect(button, &QAbstractButton::clicked, this, [button, action] { action(button); });
    };
    const auto mine = [this](void (DevicePage::*action)(QObject *)) {
        return [this, action](QObject *sender) { (this->*action)(sender); };
    };
    ModuleLink &link = app_.link();
    on(ui.btnRefresh, [&link](QObject *sender) { link.sleuth(sender); });
    on(ui.btnDisconnect, [&link](QObject *sender) { link.doDisconnect(sender); });
    on(ui.btnHistory, [this](QObject *sender) { app_.history().doHistory(sender); });
    const std::pair<QAbstractButton *, void (DevicePage::*)(QObject *)> own[] = {
        {ui.btnSave, &DevicePage::doSave},           {ui.btnResetTSH, &DevicePage::doResetTSH},
        {ui.btnResetDWA, &DevicePage::doResetDWA},   {ui.btnResetF1, &DevicePage::doResetF1},
        {ui.btnResetF2, &DevicePage::doResetF2},     {ui.btnResetF3, &DevicePage::doResetF3},
        {ui.btnResetF4, &DevicePage::doResetF4},     {ui.btnEditAmpName, &DevicePage::doEditAmpName},
        {ui.btnSaveAmpName, &DevicePage::doSaveAmpName}, {ui.btnIndBCAP, &DevicePage::doIndBCAP},
        {ui.btnIndBCI, &DevicePage::doIndBCI},       {ui.btnEditFC, &DevicePage::doEditFC},
    };
    for (const auto &[button, action] : own)
        on(button, mine(action));

    using TubeAction = void (DevicePage::*)(QObject *);
    const std::array<std::pair<QComboBox *, TubeAction>, 4> tubeTypes{{
        {ui.cbTubeType1, &DevicePage::doTubeType1}, {ui.cbTubeType2, &DevicePage::doTubeType2},
        {ui.cbTubeType3, &DevicePage::doTubeType3}, {ui.cbTubeType4, &DevicePage::doTubeType4}}};
    for (const auto &[combo, action] : tubeTypes)
        connect(combo, &QComboBox::activated, this, [this, combo = combo, action = action] { (this->*action)(combo); });
}

SettingsDraft::StepInfo DevicePage::choosingTubeType(int tube, bool joins)
{
    return {tr("Choosing %1").arg(cbTubeType[tube]->comboBox()->accessibleName()), kTubeTypeStepKey + tube, joins};
}

SettingsInput DevicePage::settingsInWindow() const
{
    return app_.draft().input(app_.restrictions());
}

void DevicePage::doSave(QObject *)
{
    SettingsDraft &draft = app_.draft();
    const SettingsInput settings = draft.input(app_.restrictions());
    const ValidationResult verdict = validateSettings(settings);
    if (verdict.swapFaultCurrents) {
        draft.setValue(eeprom::Field::FCMin, settings.fcMax);
        draft.setValue(eeprom::Field::FCMax, settings.fcMin);
    }
    if (!verdict.ok()) {
        guide_.reportFailures(verdict);
        return;
    }
    guide_.clearMarks();
    WriteSteps &writes = app_.writes();
    if (!writes.beginUpdate())
        return;
    // The module as last read with the settings over it: what the EEPROM view says a Save sends.
    const WriteOutcome outcome = app_.session().write(settingsWrite(settings, writes.recordText()));
    // The module keeps no tube type: the types of each write are logged for its service report.
    if (outcome.result == WriteOutcome::Started && app_.session().knowledge().lastSent())
        if (const std::optional<QString> problem = tubetypelog::keep(
                app_.session().backupsAndLog().dataFolder(), eeprom::shownValue(*app_.session().knowledge().lastSent(), eeprom::Field::Serial),
                settings.tubeType))
            app_.logIT(*problem + u'\n');
    writes.finishUpdate(outcome);
}

void DevicePage::focusFirstField()
{
    // The first field that takes typing, in tab order.
    QWidget *start = app_.link().sleuthButton.widget();
    for (QWidget *widget = start->nextInFocusChain(); widget != start; widget = widget->nextInFocusChain()) {
        auto *edit = qobject_cast<QLineEdit *>(widget);
        if (edit && edit->isVisibleTo(app_.window()) && edit->isEnabled() && !edit->isReadOnly()
            && edit->focusPolicy() != Qt::NoFocus) {
            edit->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
