// The device page's controls, their binding to the settings draft, and Save.
#include "controller/DevicePage.h"

#include "controller/HalvorixAppDelegate.h"
#include "controller/HistoryPage.h"
#include "controller/ModuleLink.h"
#include "controller/WriteSteps.h"
#include "session/SettingsDraft.h"
#include "session/TubeTypeLog.h"
#include "settings/CellValues.h"
#include "ui/Alerts.h"
#include "ui/MainWindow.h"

#include <QComboBox>
#include <QLineEdit>

DevicePage::DevicePage(HalvorixAppDelegate &app, MainWindow *window)
    : txtNotes(window->ui.txtNotes), txtAmpName(window->ui.txtAmpName),
      txtBCAP1(window->ui.txtBCAP1), txtBCAP2(window->ui.txtBCAP2), txtBCAP3(window->ui.txtBCAP3),
      txtBCAP4(window->ui.txtBCAP4),
      txtBCI1(window->ui.txtBCI1), txtBCI2(window->ui.txtBCI2), txtBCI3(window->ui.txtBCI3),
      txtBCI4(window->ui.txtBCI4),
      txtAT(window->ui.txtAT), txtFT(window->ui.txtFT), txtFC1(window->ui.txtFC1), txtFC2(window->ui.txtFC2),
      txtVer(window->ui.txtVer), txtSerial(window->ui.txtSerial), txtTotal(window->ui.txtTotal),
      txtAudio(window->ui.txtAudio), txtIdle(window->ui.txtIdle),
      txtT1(window->ui.txtT1), txtT2(window->ui.txtT2), txtT3(window->ui.txtT3), txtT4(window->ui.txtT4),
      btnSave(window->ui.btnSave), btnDisconnect(window->ui.btnDisconnect), btnRefresh(window->ui.btnRefresh),
      btnHistory(window->ui.btnHistory),
      btnResetTSH(window->ui.btnResetTSH), btnResetDWA(window->ui.btnResetDWA),
      btnResetF1(window->ui.btnResetF1), btnResetF2(window->ui.btnResetF2), btnResetF3(window->ui.btnResetF3),
      btnResetF4(window->ui.btnResetF4),
      btnEditAmpName(window->ui.btnEditAmpName), btnSaveAmpName(window->ui.btnSaveAmpName),
      btnIndBCAP(window->ui.btnIndBCAP), btnIndBCI(window->ui.btnIndBCI), btnEditFC(window->ui.btnEditFC),
      cbTubeType1(window->ui.cbTubeType1), cbTubeType2(window->ui.cbTubeType2),
      cbTubeType3(window->ui.cbTubeType3), cbTubeType4(window->ui.cbTubeType4),
      boxInfo(window->ui.boxInfo), boxTimer(window->ui.boxTimer), boxFault(window->ui.boxFault), app_(app),
      guide_(*this, app, window)
{
    bindActions(window);
    bindDraft();
    guide_.followModes();
}

void DevicePage::bindDraft()
{
    SettingsDraft &draft = app_.draft();
    // Edits go into the draft; the draft fills the controls. A control showing what the draft
    // does not take (a tube that follows tube 1) is put back at once.
    const std::array<TextField *, 12> fields = settingsFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        connect(fields[i]->lineEdit(), &QLineEdit::textChanged, this, [this, &draft, i, field = fields[i]] {
            draft.setValue(SettingsDraft::kFields[i], field->intValue());
            if (field->intValue() != draft.value(SettingsDraft::kFields[i]))
                showDraft();
        });
    for (int tube = 0; tube < 4; ++tube)
        connect(cbTubeType[tube]->comboBox(), &QComboBox::currentIndexChanged, this, [this, &draft, tube](int index) {
            draft.setTubeType(tube, index);
            if (index != draft.tubeType(tube))
                showDraft();
        });
    connect(txtAmpName.lineEdit(), &QLineEdit::textChanged, &draft, &SettingsDraft::setAmpName);
    connect(txtNotes.lineEdit(), &QLineEdit::textChanged, &draft, &SettingsDraft::setNotes);
    connect(&draft, &SettingsDraft::changed, this, [this] { showDraft(); });
    connect(&draft, &SettingsDraft::imageTaken, this, [this] { showDraft(true); });
    showDraft();
}

void DevicePage::bindActions(MainWindow *window)
{
    Ui::MainWindow &ui = window->ui;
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

std::array<TextField *, 12> DevicePage::settingsFields()
{
    return {&txtBCAP1, &txtBCAP2, &txtBCAP3, &txtBCAP4, &txtBCI1, &txtBCI2,
            &txtBCI3,  &txtBCI4,  &txtFC1,   &txtFC2,   &txtFT,   &txtAT};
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
    const WriteOutcome outcome = app_.session().writeImage(imageForSave(writes.moduleImage(), settings),
                                                           writes.recordText(), {settings.tubeType, app_.restrictions()});
    // The module keeps no tube type: the types of each write are logged for its service report.
    if (outcome.result == WriteOutcome::Started && app_.session().lastSent())
        if (const std::optional<QString> problem = tubetypelog::keep(
                app_.session().dataFolder(), eeprom::shownValue(*app_.session().lastSent(), eeprom::Field::Serial),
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
