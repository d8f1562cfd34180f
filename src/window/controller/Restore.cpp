// Restore: the settings of a listed history record go back into the editor and to the module.
#include "controller/HistoryPage.h"

#include "controller/DevicePage.h"
#include "controller/HalvorixAppDelegate.h"
#include "controller/RunFeedback.h"
#include "controller/Safeguards.h"
#include "controller/UnsentEdits.h"
#include "history/HistoryListing.h"
#include "history/HistoryRecord.h"
#include "session/SettingsDraft.h"
#include "settings/IntValue.h"
#include "settings/NamedValues.h"
#include "ui/Alerts.h"

#include <algorithm>
#include <optional>
#include <utility>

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
    const std::optional<QStringList> found = rows_.recordFor(row, app_.session().history()); // the row's line in the file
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

    // The record's settings go into the draft; each bias quantity is common when its four
    // values are equal.
    SettingsDraft &draft = app_.draft();
    const auto value = [&fields](int field) { return leadingInt(fields[field]); };
    draft.setBcapIndividual(true);
    draft.setBciIndividual(true);
    for (const named::NamedValue &row : named::kNamedValues)
        if (row.kind == named::Kind::Setting)
            draft.setValue(*row.field, value(row.recordField));
    const auto allEqual = [&](int first) {
        return std::all_of(fields.begin() + first, fields.begin() + first + 4,
                           [&](const QString &text) { return leadingInt(text) == value(first); });
    };
    DevicePage &device = app_.device();
    device.modes().setBiasAudioMode(allEqual(FieldBiasAudio1));
    device.modes().setBiasIdleMode(allEqual(FieldBiasIdle1));

    draft.setNotes(QStringLiteral("Restoring data from history"));
    device.doSave(nullptr);
    // Also when the restored values were refused: the module is read again shortly.
    if (app_.session().state() == RunState::Idle)
        app_.session().waitToReadBack();
    device.showImage(2);
    doBack(btnBack.widget());
    app_.feedback().txtMessage.setStringValue(QStringLiteral("Restoring Device"));
}
