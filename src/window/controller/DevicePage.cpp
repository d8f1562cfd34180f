#include "controller/DevicePage.h"

#include "controller/HalvorixAppDelegate.h"
#include "controller/HistoryPage.h"
#include "controller/ModuleLink.h"
#include "controller/WriteSteps.h"
#include "session/TubeTypeLog.h"
#include "ui/Alerts.h"
#include "ui/MainWindow.h"

#include <QLineEdit>

namespace {

// Reads the settings controls; in common mode first shows tube 1's value (and type) on tubes 2-4.
SettingsInput captureSettings(DevicePage &page)
{
    const SettingsInput in = page.settingsInWindow();
    for (int t = 1; t < 4; ++t) {
        if (!in.bcapIndividual) {
            page.txtBCAP[t]->setStringValue(QString::number(in.bcap[0]));
            page.cbTubeType[t]->selectItemAtIndex(in.tubeType[0]);
        }
        if (!in.bciIndividual)
            page.txtBCI[t]->setStringValue(QString::number(in.bci[0]));
    }
    return in;
}

} // namespace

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
    guide_.followModes();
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
    SettingsInput in;
    in.restrictions = app_.restrictions();
    in.bcapIndividual = btnIndBCAP.state() == 1;
    in.bciIndividual = btnIndBCI.state() == 1;
    for (int t = 0; t < 4; ++t) {
        // In common mode tubes 2-4 take tube 1's value and type, whatever their fields show.
        const int from = in.bcapIndividual ? t : 0;
        in.bcap[t] = txtBCAP[from]->intValue();
        in.tubeType[t] = cbTubeType[from]->indexOfSelectedItem();
        in.bci[t] = txtBCI[in.bciIndividual ? t : 0]->intValue();
    }
    in.audioThreshold = txtAT.intValue();
    in.fcMax = txtFC2.intValue();
    in.fcMin = txtFC1.intValue();
    in.faultTime = txtFT.intValue();
    return in;
}

void DevicePage::doSave(QObject *)
{
    const SettingsInput settings = captureSettings(*this);
    const ValidationResult verdict = validateSettings(settings);
    if (verdict.swapFaultCurrents) {
        txtFC1.setStringValue(QString::number(settings.fcMax));
        txtFC2.setStringValue(QString::number(settings.fcMin));
    }
    if (!verdict.ok()) {
        guide_.reportFailures(verdict);
        return;
    }
    guide_.clearMarks();
    WriteSteps &writes = app_.writes();
    if (!writes.beginUpdate())
        return;
    const WriteOutcome outcome = app_.session().writeSettings(storedSettings(settings), writes.recordText(),
                                                                {settings.tubeType, app_.restrictions()});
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
