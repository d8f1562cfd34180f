#pragma once
// The device page over the settings draft: the module's settings and counters, the
// common/individual bias modes, the fault-current and amplifier-name edit modes, the tube
// types, Save and the counter resets.
#include "controller/DeviceControls.h"
#include "controller/EditModes.h"
#include "controller/FieldGuide.h"
#include "controller/PageContext.h"
#include "controller/SettingsBinder.h"
#include "eeprom/FieldMap.h"
#include "session/SettingsDraft.h"
#include "settings/Validation.h"
#include "ui/Controls.h"

#include <QObject>
#include <memory>
#include <optional>

class FormPage;
class MainWindow;
class QPushButton;
class WriteSteps;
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
    // Save, the resets and the amplifier name are written through the write steps.
    DevicePage(PageContext &context, WriteSteps &writes);
    ~DevicePage() override;
    FormPage &page() const { return page_; }

    // Puts the session's working image into the draft and shows it; n is the offset of tube
    // 1's fault cell from 0x68.
    void loadFields(int n);
    // Shows the image's version, serial number and counters; the settings stay as drafted.
    void showImage(int n);
    void doSave(QObject *sender);
    // Every tube "no type" (before a technician's read).
    void loadTubeRange();
    // What choosing a tube type does, for the tube (0-3) whose list was set.
    void doTubeType(int tube);
    // Asks, then sets the counter back to zero on the module.
    void resetCounter(eeprom::Counter counter);
    // Closes the amplifier-name edit mode and sends the module its image as it is.
    void doSaveAmpName(QObject *sender);
    // Enables or disables every action control of the device and history pages together (the
    // context's switch, which the page follows).
    void enableActions(bool flag);
    // Gives the controls built since the state the switch last set.
    void showActionsEnabled();
    // The module's boxes shown; hidden, the serial number goes too.
    void setModuleShown(bool shown);
    // The buttons the Module menu's entries go through (an entry follows its button's state).
    enum class MenuButton { Save, Refresh, History, Disconnect };
    const Button &menuButton(MenuButton which) const;
    // Puts a button in the row under the tube types, after them in the tab order.
    void placeUnderTubeTypes(QPushButton *button);
    // The first field that takes typing gets the focus (after a read).
    void focusFirstField();
    // Ranges, hints, locks and the marks of a failed check on the settings fields.
    FieldGuide &guide() { return guide_; }
    // The bias modes and the fault-current and amplifier-name edit modes.
    EditModes &modes() { return modes_; }

    // The settings fields, bound to the draft by the core's value table.
    SettingsBinder &binder() { return binder_; }
    // The settings as a Save would take them: the draft's (in common mode tubes 2-4 take tube
    // 1's value and type).
    SettingsInput settingsInWindow() const;

signals:
    // Read again, Disconnect and History, which other pages carry out.
    void readRequested();
    void disconnectRequested();
    void historyRequested();
    // A hint for the hint line (a typed bias replaced by a tube type's default).
    void hintGiven(const QString &text);

private:
    DevicePage(PageContext &context, WriteSteps &writes, FormPage &page);
    // The form is built: its actions, the draft's binding, the guide, and what was set before.
    void bindForm(MainWindow *window);
    void bindActions(MainWindow *window);
    void bindDraft();
    // Fills the controls from the draft: values, tube types, name, notes and the edit modes. A
    // field whose text means the draft's value keeps it unless exactly is set.
    void showDraft(bool exactly = false);
    // The undo steps of choosing a tube type (typing in a field: the field's place in the table).
    static constexpr int kTubeTypeStepKey = 20;
    SettingsDraft::StepInfo choosingTubeType(int tube, bool joins);

    PageContext &context_;
    WriteSteps &writes_;
    FormPage &page_;
    std::unique_ptr<Ui::DeviceForm> form_;
    DeviceControls c_;
    // The history page's action buttons, switched with the device page's own.
    Button historyBack_, historyRefresh_, historyFilter_, historyRestore_;
    SettingsBinder binder_;
    FieldGuide guide_; // after the controls it guides
    EditModes modes_;
};
