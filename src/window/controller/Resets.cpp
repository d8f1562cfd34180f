// Counter resets: one of the module's six counters set back to zero and sent to the module.
#include "controller/HalvorixAppDelegate.h"

#include "eeprom/FieldMap.h"
#include "history/ResetNotes.h"
#include "ui/Alerts.h"

void HalvorixAppDelegate::doResetTSH(QObject *) { resetCounter(int(eeprom::Counter::TSH)); }
void HalvorixAppDelegate::doResetDWA(QObject *) { resetCounter(int(eeprom::Counter::DWA)); }
void HalvorixAppDelegate::doResetF1(QObject *) { resetCounter(int(eeprom::Counter::T1)); }
void HalvorixAppDelegate::doResetF2(QObject *) { resetCounter(int(eeprom::Counter::T2)); }
void HalvorixAppDelegate::doResetF3(QObject *) { resetCounter(int(eeprom::Counter::T3)); }
void HalvorixAppDelegate::doResetF4(QObject *) { resetCounter(int(eeprom::Counter::T4)); }

void HalvorixAppDelegate::resetCounter(int counter)
{
    const auto reset = std::find_if(kCounterResetNotes.begin(), kCounterResetNotes.end(),
                                    [counter](const CounterResetNote &r) { return int(r.counter) == counter; });
    if (reset == kCounterResetNotes.end() || !mayDiscardEdits())
        return;
    const int answer = alerts_.show(QStringLiteral("Halvorix - Reset Confirmation"),
                                 QStringLiteral("This will reset the counter and can not be undone, continue?"),
                                 QStringLiteral("Yes"), QStringLiteral("No"));
    if (answer != 1)
        return;
    txtNotes.setStringValue(QString::fromUtf8(reset->note));
    // The image goes to the module as last read, with only this counter cleared.
    if (beginUpdate())
        finishUpdate(session_.resetCounter(reset->counter, recordText()));
    loadFields(2);
    txtNotes.setStringValue(QString());
}
