// Counter resets: one of the module's six counters set back to zero and sent to the module.
#include "controller/HalvorixAppDelegate.h"

#include "eeprom/FieldMap.h"
#include "ui/Alerts.h"

#include <algorithm>
#include <array>

namespace {

struct CounterReset {
    eeprom::Counter counter;
    const char *note; // why the history record was written
};

constexpr std::array<CounterReset, 6> kCounterResets{{
    {eeprom::Counter::TSH, "Resetting Total Service Hours"},
    {eeprom::Counter::DWA, "Resetting Driven With Audio"},
    {eeprom::Counter::T1, "Resetting Fault on Tube 1"},
    {eeprom::Counter::T2, "Resetting Fault on Tube 2"},
    {eeprom::Counter::T3, "Resetting Fault on Tube 3"},
    {eeprom::Counter::T4, "Resetting Fault on Tube 4"},
}};

} // namespace

void HalvorixAppDelegate::doResetTSH(QObject *) { resetCounter(int(eeprom::Counter::TSH)); }
void HalvorixAppDelegate::doResetDWA(QObject *) { resetCounter(int(eeprom::Counter::DWA)); }
void HalvorixAppDelegate::doResetF1(QObject *) { resetCounter(int(eeprom::Counter::T1)); }
void HalvorixAppDelegate::doResetF2(QObject *) { resetCounter(int(eeprom::Counter::T2)); }
void HalvorixAppDelegate::doResetF3(QObject *) { resetCounter(int(eeprom::Counter::T3)); }
void HalvorixAppDelegate::doResetF4(QObject *) { resetCounter(int(eeprom::Counter::T4)); }

void HalvorixAppDelegate::resetCounter(int counter)
{
    const auto reset = std::find_if(kCounterResets.begin(), kCounterResets.end(), [counter](const CounterReset &r) {
        return int(r.counter) == counter;
    });
    if (reset == kCounterResets.end() || !mayDiscardEdits())
        return;
    const int answer = showAlert(QStringLiteral("Halvorix - Reset Confirmation"),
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
