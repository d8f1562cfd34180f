#pragma once
// The writes the window and the command-line tool make, each once: a change to what the module
// holds, which the session applies to the module as it knows it when the write is sent (after
// reading it first, when the last write was not read back).
#include "eeprom/FieldMap.h"
#include "session/ModuleSession.h"
#include "settings/Validation.h"

// Save, a profile applied, a history record restored: the settings over the module, checked as
// Save checks them (the tube types and restrictions the settings name).
WriteRequest settingsWrite(const SettingsInput &settings, const RecordText &text);
// One counter cleared, everything else as the module holds it.
WriteRequest counterReset(eeprom::Counter counter, const RecordText &text);
// The module sent as it holds it, for a record of its own (the amplifier name).
WriteRequest moduleAsItIs(const RecordText &text);
