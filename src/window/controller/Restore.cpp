// Restore: the settings of a listed history record go back into the editor and to the module.
#include "controller/HistoryPage.h"

#include "base/Diagnostics.h"
#include "controller/DevicePage.h"
#include "controller/PageContext.h"
#include "controller/UnsentEdits.h"
#include "history/HistoryListing.h"
#include "history/HistoryRecord.h"
#include "session/ModuleSession.h"
#include "session/SettingsDraft.h"
#include "session/WriteRequests.h"
#include "settings/NamedValues.h"
#include "ui/Alerts.h"

#include <optional>
#include <utility>

namespace {

// The record's settings, as a restore sends them, go into the draft; each bias quantity is
// common when its four values are equal.
void showRecordInDraft(SettingsDraft &draft, DevicePage &device, SettingsInput settings)
{
    draft.setBcapIndividual(true);
    draft.setBciIndividual(true);
    for (const named::NamedValue &row : named::kNamedValues)
        if (row.kind == named::Kind::Setting)
            draft.setValue(*row.field, row.input(settings));
    device.modes().setBiasAudioMode(!settings.bcapIndividual);
    device.modes().setBiasIdleMode(!settings.bciIndividual);
}

} // namespace

void HistoryPage::doRestore(QObject *)
{
    const QString title = QStringLiteral("Halvorix");
    const int row = tableView.selectedRow();
    context_.log(QStringLiteral("Restore(1): Trying to restore index:%1\n").arg(row));
    if (row < 0) {
        context_.alerts.show(title, QStringLiteral("You need to select an item before clicking Restore."));
        return;
    }
    // Lines without fields 0-16 or a full time stamp are refused like a missing line.
    const std::optional<QStringList> found = rows_.recordFor(row, context_.session.history()); // the row's line in the file
    if (!found) {
        context_.alerts.show(title, QStringLiteral("Record not found, please try again."));
        return;
    }
    // The record's settings replace the fields.
    if (!edits_.mayDiscardEdits())
        return;
    const QStringList &fields = *found;
    const auto showRestored = [this, &fields] {
        emit restoring(false);
        if (lcWindow().isDebugEnabled())
            context_.log(QStringLiteral("Restore(2): %1\n").arg(selectedDataText(fields)));
        const SettingsInput settings = recordSettings(fields, context_.draft.input(context_.restrictions));
        showRecordInDraft(context_.draft, device_, settings);
    };
    if (!sendRestore_(fields, showRestored))
        return; // refused or cancelled: nothing is sent, nothing written
    doBack(btnBack.widget());
    emit restoring(true);
}
