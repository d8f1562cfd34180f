#pragma once
// The device page's edit modes, kept in the settings draft: common or individual bias (with
// audio, and idle), the fault currents opened for editing, the amplifier name opened for
// editing. The toggles switch the draft's mode; the fields are styled from it.
#include <QObject>

#include <optional>

class SettingsDraft;
struct DeviceControls;

class EditModes : public QObject
{
    Q_OBJECT
public:
    EditModes(SettingsDraft &draft, DeviceControls &controls, QObject *parent = nullptr);

    // The form is built: the toggles switch the modes.
    void bindForm();
    // Styles the fields for the draft's modes, where a mode changed since they were styled.
    void showDraft();

    // Common mode when the four tubes' values are equal, individual mode otherwise, toggle to match.
    void setBiasAudioMode(bool common);
    void setBiasIdleMode(bool common);
    void setUnEditBCAP(int ignored);
    void setEditBCAP();
    void setUnEditBCI(int ignored);
    void setEditBCI();
    // A toggle's click: one undo step each.
    void doIndBCAP(QObject *sender);
    void doIndBCI(QObject *sender);
    void doEditFC(QObject *sender);
    // Opens the amplifier name for editing; its Save closes it (ampNameSaveClicked).
    void doEditAmpName(QObject *sender);

signals:
    // The amplifier name's Save was clicked.
    void ampNameSaveClicked();

private:
    void styleBiasAudio(bool individual);
    void styleBiasIdle(bool individual);
    void styleFaultCurrents(bool editing);
    void styleAmpName(bool editing);

    SettingsDraft &draft_;
    DeviceControls &c_;
    // The modes the controls were last styled for.
    std::optional<bool> shownBcapIndividual_;
    std::optional<bool> shownBciIndividual_;
    std::optional<bool> shownFcEditing_;
    bool shownAmpNameEditing_ = false; // the form starts with the name closed
};
