// Counter resets: one of the module's six counters set back to zero and sent to the module.
#include "controller/DevicePage.h"

#include "controller/WriteSteps.h"
#include "eeprom/FieldMap.h"
#include "history/ResetNotes.h"
#include "session/WriteRequests.h"
#include "session/SettingsDraft.h"
#include "settings/NamedValues.h"
#include "ui/Alerts.h"

void DevicePage::resetCounter(eeprom::Counter counter)
{
    const auto reset = std::find_if(kCounterResetNotes.begin(), kCounterResetNotes.end(),
                                    [counter](const CounterResetNote &r) { return r.counter == counter; });
    if (reset == kCounterResetNotes.end())
        return;
    // The question's own words, and beside them which counter goes from what to 0.
    const named::NamedValue &row = named::rowOf(reset->counter);
    AlertRequest question;
    question.title = QStringLiteral("Halvorix - Reset Confirmation");
    question.message = QStringLiteral("This will reset the counter and can not be undone, continue?");
    question.defaultButton = QStringLiteral("Yes");
    question.alternateButton = QStringLiteral("No");
    question.informativeText = tr("%1: %2 \u2192 %3")
                                   .arg(QString::fromUtf8(named::nameOf(row)),
                                        named::valueText(row, named::valueOf(writes_.moduleImage(), row)),
                                        named::valueText(row, 0));
    const int answer = context_.alerts.run(question);
    if (answer != 1)
        return;
    SettingsDraft &draft = context_.draft;
    draft.setNotes(QString::fromUtf8(reset->note));
    // The module's image goes to it with only this counter cleared; settings edited and not
    // saved stay in the draft, still marked, for a Save of their own.
    writes_.send(counterReset(reset->counter, writes_.recordText()));
    showImage(2);
    draft.setNotes(QString());
}
