// Restore: the settings of a listed history record go back into the editor and to the module.
#include "controller/HistoryPage.h"

#include "controller/DevicePage.h"
#include "controller/HalvorixAppDelegate.h"
#include "controller/RunFeedback.h"
#include "controller/Safeguards.h"
#include "controller/UnsentEdits.h"

#include "history/HistoryListing.h"
#include "history/HistoryRecord.h"
#include "ui/Alerts.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Puts record fields first .. first+3 into the four tube controls; answers whether the four
// integer values are all equal (common mode).
bool restoreTubes(const std::array<TextField *, 4> &controls, const QStringList &fields, int first)
{
    for (std::size_t tube = 0; tube < controls.size(); ++tube)
        controls[tube]->setStringValue(fields[first + int(tube)]);
    return std::all_of(controls.begin(), controls.end(),
                       [&](const TextField *control) { return control->intValue() == controls[0]->intValue(); });
}

} // namespace

void HistoryPage::doRestore(QObject *)
{
    const QString title = QStringLiteral("Halvorix");
    const int row = tableView.selectedRow();
    app_.logIT(QStringLiteral("Restore(1): Trying to restore index:%1\n").arg(row));
    if (row < 0) {
        app_.alerts().show(title, QStringLiteral("You need to select an item before clicking Restore."));
        return;
    }
    // Lines without fields 0-16 or a full time stamp are refused like a missing line.
    const std::optional<QStringList> found = recordForRow(row); // the row's line in the file
    if (!found) {
        app_.alerts().show(title, QStringLiteral("Record not found, please try again."));
        return;
    }
    // The record's settings replace the fields.
    if (!app_.edits().mayDiscardEdits())
        return;
    const QStringList &fields = *found;
    if (!app_.safeguards().confirmRecordRestore(fields))
        return; // cancelled: nothing is sent, nothing written
    app_.feedback().txtMessage.setStringValue(QStringLiteral("Restoring data from history ..."));
    if (lcWindow().isDebugEnabled())
        app_.logIT(QStringLiteral("Restore(2): %1\n").arg(selectedDataText(fields)));

    DevicePage &device = app_.device();
    device.setBiasAudioMode(restoreTubes(device.txtBCAP, fields, FieldBiasAudio1));
    device.setBiasIdleMode(restoreTubes(device.txtBCI, fields, FieldBiasIdle1));
    const std::pair<TextField *, int> faultSettings[] = {
        {&device.txtFC1, FieldFaultCurrentMin},
        {&device.txtFC2, FieldFaultCurrentMax},
        {&device.txtFT, FieldFaultTime},
        {&device.txtAT, FieldAudioThreshold},
    };
    for (const auto &[control, field] : faultSettings)
        control->setStringValue(fields[field]);

    device.txtNotes.setStringValue(QStringLiteral("Restoring data from history"));
    device.doSave(device.btnSave.widget());
    // Also when the restored values were refused: the module is read again shortly.
    if (app_.session().state() == RunState::Idle)
        app_.session().waitToReadBack();
    device.loadFields(2);
    doBack(btnBack.widget());
    app_.feedback().txtMessage.setStringValue(QStringLiteral("Restoring Device"));
}
