#pragma once
// The writes the window and the command-line tool make, each once: a change to what the module
// holds, which the session applies to the module as it knows it when the write is sent (after
// reading it first, when the last write was not read back). ModuleWrite runs one to its end.
#include "eeprom/FieldMap.h"
#include "session/ModuleSession.h"
#include "settings/Validation.h"

#include <QStringList>

// Save, or a profile applied: the settings over the module, checked as Save checks them (the
// tube types and restrictions the settings name); the tube types are kept for the service report.
WriteRequest settingsWrite(const SettingsInput &settings, const RecordText &text);
// A history record restored: its settings (fields 5-16, read by the leading-number rule) over
// the drafted tube types and restrictions, each bias quantity common when its four values are
// alike. The restore's write sends them and the window's draft shows them.
SettingsInput recordSettings(const QStringList &fields, const SettingsInput &drafted);
// One counter cleared, everything else as the module holds it.
WriteRequest counterReset(eeprom::Counter counter, const RecordText &text);
// The module sent as it holds it, for a record of its own (the amplifier name).
WriteRequest moduleAsItIs(const RecordText &text);
// A backup or a hex file written back whole, checked as Save checks it; the running counters by
// the rule (KeepModule: the module's own, as it holds them when the write is sent).
WriteRequest imageWriteBack(const EepromImage &image, CounterRule counters, const RecordText &text,
                            const WriteChecks &checks);
