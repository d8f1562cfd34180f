#pragma once
// The checks an edited set of settings must pass before it is sent to the module. Plain values
// in, a verdict out: no widgets.
#include "eeprom/FieldMap.h"
#include "settings/Restrictions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// What the update reads from the window: the integer value of each control's text (shown units,
// mA or seconds), the two bias edit modes, the selected tube types and the restrictions in force.
struct SettingsInput {
    std::array<int, 4> bcap{};    // txtBCAP1-4 (mA)
    std::array<int, 4> bci{};     // txtBCI1-4 (mA)
    int fcMin = 0;                // txtFC1 (mA)
    int fcMax = 0;                // txtFC2 (mA)
    int faultTime = 0;            // txtFT (s)
    int audioThreshold = 0;       // txtAT
    bool bcapIndividual = false;  // btnIndBCAP on: tubes 2-4 have their own value and type
    bool bciIndividual = false;   // btnIndBCI on
    std::array<int, 4> tubeType{}; // selected item of cbTubeType1-4
    Restrictions restrictions;
};

// What a failing check is about: the fields whose values fail it (the field the user types
// into: tube 1's in common mode), or the tube whose type is missing.
struct CheckSubject {
    QList<eeprom::Field> fields;
    int tubeWithoutType = -1; // 0-3, or -1
};

struct ValidationResult {
    int code = 0;            // 0 when every check passed, otherwise the last failing check's code
    QString message;         // the last failing check's message
    bool swapFaultCurrents = false; // the minimum exceeds the maximum: show them the other way round
    QList<int> failedChecks; // numbers of the failing checks, in the order they ran
    QStringList messages;    // their messages, in the same order
    QList<CheckSubject> subjects; // what each is about, in the same order
    bool ok() const { return code == 0; }
};

// The least difference between the fault current maximum and minimum, in mA.
inline constexpr int kFaultCurrentGapMa = 5;

// Runs every check in order; the last one that fails decides the message. In common mode tubes
// 2-4 take tube 1's value and type before the checks, as the window shows them after capture.
// Values are scaled to stored units in 64 bits, so a saturated or huge input fails and never
// wraps into range. A tube-type index outside 0-9 counts as no valid type and fails its range
// check (the message then names the no-type range).
ValidationResult validateSettings(const SettingsInput &input);

// The failing checks' messages for a list a person reads: the per-tube checks run tube 4 first,
// so within each group of them the messages are put tube 1 first; the rest keep their order.
QStringList messagesInTubeOrder(const ValidationResult &result);

// The lowest and the highest value each setting can pass the checks with, in any build and
// with any tube type, in shown units (tube types: every index of the table). A value outside
// these fails a check whatever else is set; inside them the checks still decide.
struct SettingsBounds {
    SettingsInput low;
    SettingsInput high;
};
SettingsBounds widestBounds();

// The values a setting may take, in shown units, both included, as the checks see them with
// the input's tube types and restrictions (tube 1's type for every tube in common mode).
struct ValueRange {
    int low = 0, high = 0;
};
std::optional<ValueRange> allowedRange(eeprom::Field field, const SettingsInput &input);

// The values in stored units (x4 for currents, x2 for fault time and audio threshold), with
// common mode applied. Only meaningful for input that passed validateSettings.
eeprom::StoredSettings storedSettings(const SettingsInput &input);
