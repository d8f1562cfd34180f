#pragma once
// The device page over the settings draft: the module's settings and counters, the
// common/individual bias modes, the fault-current and amplifier-name edit modes, the tube
// types, Save and the counter resets.
#include "controller/FieldGuide.h"
#include "controller/SettingsBinder.h"
#include "session/SettingsDraft.h"
#include "settings/Validation.h"
#include "ui/Controls.h"

#include <QObject>
#include <array>
#include <memory>
#include <optional>

class FormPage;
class HalvorixAppDelegate;
class MainWindow;
namespace Ui {
class DeviceForm;
}

class DevicePage : public QObject
{
    Q_OBJECT
public:
    // The page's controls come from its own form, built when the page is first shown (or a
    // control of it first used); until then what they are to show waits in the draft and the
    // session.
    DevicePage(HalvorixAppDelegate &app, MainWindow *window);
    ~DevicePage() override;
    FormPage &page() const { return page_; }
    Ui::DeviceForm &form(); // builds the page

    // Puts the session's working image into the draft and shows it; n is the offset of tube
    // 1's fault cell from 0x68.
    void loadFields(int n);
    // Shows the image's version, serial number and counters; the settings stay as drafted.
    void showImage(int n);
    void doSave(QObject *sender);
    void loadTubeRange();
    void doTubeType1(QObject *sender);
    void doTubeType2(QObject *sender);
    void doTubeType3(QObject *sender);
    void doTubeType4(QObject *sender);
    // What choosing a tube type does, for the tube (0-3) whose list was set.
    void doTubeType(int tube);
    // Enables or disables every action control of the device and history pages together.
    void enableActions(bool flag);
    // Gives the controls built since the state the last enableActions set.
    void showActionsEnabled();
    void setUnEditBCAP(int ignored);
    void setEditBCAP();
    void setUnEditBCI(int ignored);
    void setEditBCI();
    // Common mode when the four tubes' values are equal, individual mode otherwise, toggle to match.
    void setBiasAudioMode(bool common);
    void setBiasIdleMode(bool common);
    void doIndBCAP(QObject *sender);
    void doIndBCI(QObject *sender);
    void doEditFC(QObject *sender);
    // The amplifier-name edit mode is the draft's: these open and close it (closing sends it).
    void doEditAmpName(QObject *sender);
    void doSaveAmpName(QObject *sender);
    void doResetTSH(QObject *sender);
    void doResetDWA(QObject *sender);
    void doResetF1(QObject *sender);
    void doResetF2(QObject *sender);
    void doResetF3(QObject *sender);
    void doResetF4(QObject *sender);
    // The first field that takes typing gets the focus (after a read).
    void focusFirstField();
    // Ranges, hints, locks and the marks of a failed check on the settings fields.
    FieldGuide &guide() { return guide_; }

    // The settings fields, bound to the draft by the core's value table.
    SettingsBinder &binder() { return binder_; }
    // The settings as a Save would take them: the draft's (in common mode tubes 2-4 take tube
    // 1's value and type).
    SettingsInput settingsInWindow() const;

    // --- outlets
    TextField txtNotes, txtAmpName;
    TextField txtBCAP1, txtBCAP2, txtBCAP3, txtBCAP4;
    TextField txtBCI1, txtBCI2, txtBCI3, txtBCI4;
    TextField txtAT, txtFT, txtFC1, txtFC2;
    TextField txtVer, txtSerial, txtTotal, txtAudio, txtIdle;
    TextField txtT1, txtT2, txtT3, txtT4;
    Button btnSave, btnDisconnect, btnRefresh, btnHistory;
    Button btnResetTSH, btnResetDWA, btnResetF1, btnResetF2, btnResetF3, btnResetF4;
    Button btnEditAmpName, btnSaveAmpName, btnIndBCAP, btnIndBCI, btnEditFC;
    ComboBox cbTubeType1, cbTubeType2, cbTubeType3, cbTubeType4;
    Control boxInfo, boxTimer, boxFault;

    // Per-tube outlets, tube 1 first, for the operations that walk the four tubes.
    const std::array<TextField *, 4> txtBCAP{&txtBCAP1, &txtBCAP2, &txtBCAP3, &txtBCAP4};
    const std::array<TextField *, 4> txtBCI{&txtBCI1, &txtBCI2, &txtBCI3, &txtBCI4};
    const std::array<TextField *, 4> txtT{&txtT1, &txtT2, &txtT3, &txtT4};
    const std::array<TextField *, 2> txtFC{&txtFC1, &txtFC2};
    const std::array<ComboBox *, 4> cbTubeType{&cbTubeType1, &cbTubeType2, &cbTubeType3, &cbTubeType4};

private:
    DevicePage(HalvorixAppDelegate &app, MainWindow *window, FormPage &page);
    // The form is built: its actions, the draft's binding, the guide, and what was set before.
    void bindForm(MainWindow *window);
    void bindActions(MainWindow *window);
    void bindDraft();
    // Fills the controls from the draft: values, tube types, name, notes and the edit modes. A
    // field whose text means the draft's value keeps it unless exactly is set.
    void showDraft(bool exactly = false);
    void styleBiasAudio(bool individual);
    void styleBiasIdle(bool individual);
    void styleFaultCurrents(bool editing);
    void styleAmpName(bool editing);
    void resetCounter(int counter);
    // The undo steps of choosing a tube type (typing in a field: the field's place in the table).
    static constexpr int kTubeTypeStepKey = 20;
    SettingsDraft::StepInfo choosingTubeType(int tube, bool joins);

    HalvorixAppDelegate &app_;
    FormPage &page_;
    std::unique_ptr<Ui::DeviceForm> form_;
    // Whether the action controls are enabled, as last set; unset before the first run.
    std::optional<bool> actionsEnabled_;
    // The modes the controls were last styled for.
    std::optional<bool> shownBcapIndividual_;
    std::optional<bool> shownBciIndividual_;
    std::optional<bool> shownFcEditing_;
    bool shownAmpNameEditing_ = false; // the form starts with the name closed
    SettingsBinder binder_;
    FieldGuide guide_; // after the outlets it guides
};
