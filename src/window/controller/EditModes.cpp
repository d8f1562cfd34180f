// The device page's edit modes (common or individual bias, fault-current editing, amplifier-name
// editing) and enabling the action controls together.
#include "controller/DevicePage.h"

#include "controller/HalvorixAppDelegate.h"
#include "controller/HistoryPage.h"
#include "controller/WriteSteps.h"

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
    // In the order the window has always switched them; the history page's buttons among them.
    HistoryPage &history = app_.history();
    const std::array<Control *, 35> actionControls{
        &btnSave,     &btnHistory,  &btnRefresh,  &btnDisconnect, &history.btnBack, &history.btnRefresh2, &history.btnFilter,
        &history.btnRestore,  &btnResetDWA, &btnResetTSH, &btnResetF1,    &btnResetF2,     &btnResetF3,  &btnResetF4,
        &btnEditAmpName, &txtBCAP1, &txtBCAP2,    &txtBCAP3,      &txtBCAP4,       &btnIndBCAP,  &cbTubeType1,
        &cbTubeType2, &cbTubeType3, &cbTubeType4, &txtBCI1,       &txtBCI2,        &txtBCI3,     &txtBCI4,
        &btnIndBCI,   &txtAT,       &txtFT,       &txtFC1,        &txtFC2,         &btnEditFC,   &txtAmpName,
    };
    for (Control *control : actionControls)
        control->setEnabled(flag);
}

void DevicePage::setUnEditBCAP(int)
{
    txtBCAP1.becomeFirstResponder();
    forOtherTubes(txtBCAP, [](TextField *field) { applyStyle(field, kLocked); });
    forOtherTubes(cbTubeType, [](ComboBox *combo) { combo->setHidden(true); });
}

void DevicePage::setEditBCAP()
{
    forOtherTubes(txtBCAP, [](TextField *field) { applyStyle(field, kUnlocked); });
    forOtherTubes(cbTubeType, [](ComboBox *combo) { combo->setHidden(false); });
}

void DevicePage::setUnEditBCI(int)
{
    txtBCI1.becomeFirstResponder();
    forOtherTubes(txtBCI, [](TextField *field) { applyStyle(field, kLocked); });
}

void DevicePage::setEditBCI()
{
    forOtherTubes(txtBCI, [](TextField *field) { applyStyle(field, kUnlocked); });
}

void DevicePage::setBiasAudioMode(bool common)
{
    if (common)
        setUnEditBCAP(txtBCAP1.intValue());
    else
        setEditBCAP();
    btnIndBCAP.setState(common ? 0 : 1);
}

void DevicePage::setBiasIdleMode(bool common)
{
    if (common)
        setUnEditBCI(txtBCI1.intValue());
    else
        setEditBCI();
    btnIndBCI.setState(common ? 0 : 1);
}

void DevicePage::doIndBCAP(QObject *)
{
    if (txtBCAP2.isEditable())
        setUnEditBCAP(txtBCAP1.intValue());
    else
        setEditBCAP();
}

void DevicePage::doIndBCI(QObject *)
{
    if (txtBCI2.isEditable())
        setUnEditBCI(txtBCI1.intValue());
    else
        setEditBCI();
}

void DevicePage::doEditFC(QObject *)
{
    const bool entering = !txtFC1.isEditable();
    if (!entering)
        txtNotes.becomeFirstResponder();
    for (TextField *field : {&txtFC1, &txtFC2}) {
        field->setEditable(entering);
        field->setBezeled(entering);
    }
}

void DevicePage::doEditAmpName(QObject *)
{
    txtAmpName.setSelectable(true);
    txtAmpName.setEditable(true);
    txtAmpName.setBezeled(true);
    btnEditAmpName.setHidden(true);
    btnSaveAmpName.setHidden(false);
}

void DevicePage::doSaveAmpName(QObject *)
{
    txtNotes.becomeFirstResponder();
    txtAmpName.setBezeled(false);
    txtAmpName.setSelectable(false);
    txtAmpName.setEditable(false);
    btnEditAmpName.setHidden(false);
    btnSaveAmpName.setHidden(true);
    // The image goes to the module as it is; the name lives in the history record.
    app_.writes().sendImageAsIs(QStringLiteral("Updating Amp Serial No"));
    loadFields(2);
}
