#include "controller/EditModes.h"

#include "controller/DeviceControls.h"
#include "session/SettingsDraft.h"

#include <QAbstractButton>

#include <utility>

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

EditModes::EditModes(SettingsDraft &draft, DeviceControls &controls, QObject *parent)
    : QObject(parent), draft_(draft), c_(controls)
{
}

void EditModes::bindForm()
{
    const std::pair<Button *, void (EditModes::*)(QObject *)> toggles[] = {
        {&c_.btnEditAmpName, &EditModes::doEditAmpName}, {&c_.btnIndBCAP, &EditModes::doIndBCAP},
        {&c_.btnIndBCI, &EditModes::doIndBCI},           {&c_.btnEditFC, &EditModes::doEditFC}};
    for (const auto &[toggle, action] : toggles)
        connect(toggle->button(), &QAbstractButton::clicked, this, [this, button = toggle->button(), action = action] {
            (this->*action)(button);
        });
    connect(c_.btnSaveAmpName.button(), &QAbstractButton::clicked, this, &EditModes::ampNameSaveClicked);
}

void EditModes::showDraft()
{
    if (shownBcapIndividual_ != draft_.bcapIndividual())
        styleBiasAudio(draft_.bcapIndividual());
    if (shownBciIndividual_ != draft_.bciIndividual())
        styleBiasIdle(draft_.bciIndividual());
    if (shownAmpNameEditing_ != draft_.ampNameEditing())
        styleAmpName(draft_.ampNameEditing());
    if (shownFcEditing_ != draft_.faultCurrentEditing())
        styleFaultCurrents(draft_.faultCurrentEditing());
}

void EditModes::setUnEditBCAP(int)
{
    draft_.setBcapIndividual(false);
    styleBiasAudio(false);
}

void EditModes::setEditBCAP()
{
    draft_.setBcapIndividual(true);
    styleBiasAudio(true);
}

void EditModes::setUnEditBCI(int)
{
    draft_.setBciIndividual(false);
    styleBiasIdle(false);
}

void EditModes::setEditBCI()
{
    draft_.setBciIndividual(true);
    styleBiasIdle(true);
}

void EditModes::styleBiasAudio(bool individual)
{
    shownBcapIndividual_ = individual;
    if (!individual)
        c_.txtBCAP[0]->becomeFirstResponder();
    forOtherTubes(c_.txtBCAP, [individual](TextField *field) { applyStyle(field, individual ? kUnlocked : kLocked); });
    forOtherTubes(c_.cbTubeType, [individual](ComboBox *combo) { combo->setHidden(!individual); });
    c_.btnIndBCAP.setState(individual ? 1 : 0);
}

void EditModes::styleBiasIdle(bool individual)
{
    shownBciIndividual_ = individual;
    if (!individual)
        c_.txtBCI[0]->becomeFirstResponder();
    forOtherTubes(c_.txtBCI, [individual](TextField *field) { applyStyle(field, individual ? kUnlocked : kLocked); });
    c_.btnIndBCI.setState(individual ? 1 : 0);
}

void EditModes::styleFaultCurrents(bool editing)
{
    if (shownFcEditing_.value_or(false) && !editing)
        c_.txtNotes.becomeFirstResponder();
    shownFcEditing_ = editing;
    for (TextField *field : c_.txtFC) {
        field->setEditable(editing);
        field->setBezeled(editing);
    }
    c_.btnEditFC.setState(editing ? 1 : 0);
}

void EditModes::setBiasAudioMode(bool common)
{
    if (common)
        setUnEditBCAP(0);
    else
        setEditBCAP();
}

void EditModes::setBiasIdleMode(bool common)
{
    if (common)
        setUnEditBCI(0);
    else
        setEditBCI();
}

void EditModes::doIndBCAP(QObject *)
{
    const SettingsDraft::Step step(draft_, {tr("Switching the bias current with audio's mode")});
    setBiasAudioMode(draft_.bcapIndividual());
}

void EditModes::doIndBCI(QObject *)
{
    const SettingsDraft::Step step(draft_, {tr("Switching the idle bias current's mode")});
    setBiasIdleMode(draft_.bciIndividual());
}

void EditModes::doEditFC(QObject *)
{
    SettingsDraft &draft = draft_;
    draft.setFaultCurrentEditing(!draft.faultCurrentEditing());
}

void EditModes::styleAmpName(bool editing)
{
    const bool wasEditing = std::exchange(shownAmpNameEditing_, editing);
    if (editing) {
        c_.txtAmpName.setSelectable(true);
        c_.txtAmpName.setEditable(true);
        c_.txtAmpName.setBezeled(true);
    } else if (wasEditing) {
        c_.txtNotes.becomeFirstResponder();
        c_.txtAmpName.setBezeled(false);
        c_.txtAmpName.setSelectable(false);
        c_.txtAmpName.setEditable(false);
    }
    c_.btnEditAmpName.setHidden(editing);
    c_.btnSaveAmpName.setHidden(!editing);
}

void EditModes::doEditAmpName(QObject *)
{
    draft_.setAmpNameEditing(true);
}
