#pragma once
// The module's values by name: one table from a snake_case key ("bias_audio_1") to where the
// value is read from, its unit, its history-record field and, for a setting, its place in a
// SettingsInput. Programs that print or take values by name (the command-line tool) go
// through this table only, so reading, printing and writing always agree on the names.
// It is also the one place a value's display name, unit and control come from: the window's labels,
// the history details and export, the EEPROM view and the change lists all ask it.
#include "eeprom/FieldMap.h"
#include "settings/Validation.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace named {

enum class Kind {
    Identity, // serial and version: read only
    Setting,  // written by a settings write
    Counter,  // read only; a reset sets it to zero (when it has a counter)
};

struct NamedValue {
    const char *key;
    const char *unit;                      // shown unit: "mA", "s", "h", or "" for a plain number
    std::optional<eeprom::Field> field;    // none: the idle hours, total minus audio hours
    Kind kind;
    int recordField;                       // its field in a history record (RecordField)
    int &(*input)(SettingsInput &);        // settings only: the value's slot in a SettingsInput
    bool lockedWhenRestricted;             // a setting the restricted editor does not let be changed
    std::optional<eeprom::Counter> counter; // a counter that can be reset
    // Where the window shows it, by object name: the control (its field), the label naming it
    // (none in a row of four, whose label names the quantity) and the label beside it (its
    // unit; for a setting also its range), none where the layout has no place for one.
    const char *control;
    const char *label;
    const char *unitLabel;
};

extern const std::array<NamedValue, 21> kNamedValues;

// The row of a key, or nullptr.
const NamedValue *find(QStringView key);
// The row of a counter (every counter has one).
const NamedValue &rowOf(eeprom::Counter counter);

// The value in its shown unit, as the window shows it.
int valueOf(const EepromImage &image, const NamedValue &row);

// The name a person reads: the field map's ("Bias current with audio, tube 1"), or that of a
// value computed from others ("Idle hours").
const char *nameOf(const NamedValue &row);
// The name without its tube ("Bias current with audio"): a row of four in the window.
QString quantityNameOf(const NamedValue &row);
// "Bias current with audio, tube 1 (mA)", or the name alone for a plain number.
QString labelOf(const NamedValue &row);
// "30 mA", "1234 h", or "2" for a plain number.
QString valueText(const NamedValue &row, int value);
// The row of a field of the field map, or of a history-record field; nullptr when none.
const NamedValue *rowOf(eeprom::Field field);
const NamedValue *rowOfRecordField(int recordField);

// The settings as the image holds them, in shown units, both bias quantities in individual
// mode (each tube its own value), every tube "no type" and the restricted flag as given.
SettingsInput settingsFromImage(const EepromImage &image, Restrictions restrictions);

} // namespace named
