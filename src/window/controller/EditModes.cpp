// The device page's edit modes (common or individual bias, fault-current editing, amplifier-name
// editing) and enabling the action controls together.
#include "controller/DevicePage.h"

#include "controller/HalvorixAppDelegate.h"
#include "controller/HistoryPage.h"
#include "controller/WriteSteps.h"
#include "session/SettingsDraft.h"

#include <utility>
#include <variant>

namespace {

// How a text field looks and behaves when locked or unlocked; applied in this order.
struct FieldStyle {
    bool editable;
    TextColor color;
    bool bezeled;
    bool selectable;
};

constexpr FieldStyle kLocked{false, TextColor::White, false, false};
constexpr FieldStyle kUnlocked{true, TextColor::Black, true, true};

void applyStyle(TextField *field, const FieldStyle &style)
{
    field->setEditable(style.editable);
    field->setTextColor(style.color);
    field->setBezeled(style.bezeled);
    field->setSelectable(style.selectable);
}

// Tubes 2-4 follow tube 1 in common mode.
template <typename T>
void forOtherTubes(const std::array<T *, 4> &tubes, const auto &action)
{
    for (int tube = 1; tube < 4; ++tube)
        action(tubes[tube]);
}

} // namespace

void DevicePage::enableActions(bool flag)
{
    actionsEnabled_ = flag;
    showActionsEnabled();
}

void DevicePage::showActionsEnabled()
{
    if (!actionsEnabled_)
        return; // the forms' own states until the first run
    const bool flag = *actionsEnabled_;
    // In the order the window has always switched them; the history page's buttons among them,
    // the settings' fields by their field. A page not built yet takes the state when it is.
    using F = eeprom::Field;
    HistoryPage &history = app_.history();
    const std::array<std::variant<Control *, F>, 35> actionControls{
        &btnSave,     &btnHistory,  &btnRefresh,  &btnDisconnect, &history.btnBack, &history.btnRefresh2, &history.btnFilter,
        &history.btnRestore,  &btnResetDWA, &btnResetTSH, &btnResetF1,    &btnResetF2,     &btnResetF3,  &btnResetF4,
        &btnEditAmpName, F::BCAP1,     F::BCAP2,     F::BCAP3,       F::BCAP4,        &btnIndBCAP,  &cbTubeType1,
        &cbTubeType2, &cbTubeType3, &cbTubeType4, F::BCI1,        F::BCI2,         F::BCI3,      F::BCI4,
        &btnIndBCI,   F::AT,        F::FT,        F::FCMin,       F::FCMax,        &btnEditFC,   &txtAmpName,
    };
    for (const std::variant<Control *, F> &item : actionControls) {
        if (const F *field = std::get_if<F>(&item))
            binder_.setEnabled(*field, flag);
        else if (Control *control = std::get<Control *>(item); control->isBuilt())
            control->setEnabled(flag);
    }
}

void DevicePage::setUnEditBCAP(int)
{
    app_.draft().setBcapIndividual(false);
    styleBiasAudio(false);
}

void DevicePage::setEditBCAP()
{
    app_.draft().setBcapIndividual(true);
    styleBiasAudio(true);
}

void DevicePage::setUnEditBCI(int)
{
    app_.draft().setBciIndividual(false);
    styleBiasIdle(false);
}

void DevicePage::setEditBCI()
{
    app_.draft().setBciIndividual(true);
    styleBiasIdle(true);
}

void DevicePage::styleBiasAudio(bool individual)
{
    shownBcapIndividual_ = individual;
    if (!individual)
        txtBCAP[0]->becomeFirstResponder();
    forOtherTubes(txtBCAP, [individual](TextField *field) { applyStyle(field, individual ? kUnlocked : kLocked); });
    forOtherTubes(cbTubeType, [individual](ComboBox *combo) { combo->setHidden(!individual); });
    btnIndBCAP.setState(individual ? 1 : 0);
}

void DevicePage::styleBiasIdle(bool individual)
{
    shownBciIndividual_ = individual;
    if (!individual)
        txtBCI[0]->becomeFirstResponder();
    forOtherTubes(txtBCI, [individual](TextField *field) { applyStyle(field, individual ? kUnlocked : kLocked); });
    btnIndBCI.setState(individual ? 1 : 0);
}

void DevicePage::styleFaultCurrents(bool editing)
{
    if (shownFcEditing_.value_or(false) && !editing)
        txtNotes.becomeFirstResponder();
    shownFcEditing_ = editing;
    for (TextField *field : txtFC) {
        field->setEditable(editing);
        field->setBezeled(editing);
    }
    btnEditFC.setState(editing ? 1 : 0);
}

void DevicePage::setBiasAudioMode(bool common)
{
    if (common)
        setUnEditBCAP(0);
    else
        setEditBCAP();
}

void DevicePage::setBiasIdleMode(bool common)
{
    if (common)
        setUnEditBCI(0);
    else
        setEditBCI();
}

void DevicePage::doIndBCAP(QObject *)
{
    const SettingsDraft::Step step(app_.draft(), {tr("Switching the bias current with audio's mode")});
    setBiasAudioMode(app_.draft().bcapIndividual());
}

void DevicePage::doIndBCI(QObject *)
{
    const SettingsDraft::Step step(app_.draft(), {tr("Switching the idle bias current's mode")});
    setBiasIdleMode(app_.draft().bciIndividual());
}

void DevicePage::doEditFC(QObject *)
{
    SettingsDraft &draft = app_.draft();
    draft.setFaultCurrentEditing(!draft.faultCurrentEditing());
}

void DevicePage::styleAmpName(bool editing)
{
    const bool wasEditing = std::exchange(shownAmpNameEditing_, editing);
    if (editing) {
        txtAmpName.setSelectable(true);
        txtAmpName.setEditable(true);
        txtAmpName.setBezeled(true);
    } else if (wasEditing) {
        txtNotes.becomeFirstResponder();
        txtAmpName.setBezeled(false);
        txtAmpName.setSelectable(false);
        txtAmpName.setEditable(false);
    }
    btnEditAmpName.setHidden(editing);
    btnSaveAmpName.setHidden(!editing);
}

void DevicePage::doEditAmpName(QObject *)
{
    app_.draft().setAmpNameEditing(true);
}

void DevicePage::doSaveAmpName(QObject *)
{
    app_.draft().setAmpNameEditing(false);
    // The module's image goes to the module as it is; the name lives in the history record.
    // Settings edited and not saved stay in the draft, still marked, for a Save of their own.
    app_.writes().sendImageAsIs(QStringLiteral("Updating Amp Serial No"));
    showImage(2);
}
