#include "settings/NamedValues.h"

#include "settings/RecordColumns.h"

#include <algorithm>

namespace named {

namespace {

using eeprom::Counter;
using eeprom::Field;

// Each accessor returns a reference, so one table entry serves for both reading and writing a
// slot. The tube is a template argument because the table stores plain function pointers, which
// cannot carry an index: biasAudio<2> is the slot of tube 3.
template <int Tube> int &biasAudio(SettingsInput &s) { return s.bcap[Tube]; }
template <int Tube> int &biasIdle(SettingsInput &s) { return s.bci[Tube]; }
int &faultMin(SettingsInput &s) { return s.fcMin; }
int &faultMax(SettingsInput &s) { return s.fcMax; }
int &faultTime(SettingsInput &s) { return s.faultTime; }
int &audioThreshold(SettingsInput &s) { return s.audioThreshold; }

// Serves both optional columns of the table, the field and the counter.
constexpr auto none = std::nullopt;

} // namespace

// In the order the values are printed.
const std::array<NamedValue, 21> kNamedValues{{
    {"serial", "", Field::Serial, Kind::Identity, FieldSerial, nullptr, false, none, "txtSerial", "lblSerial", nullptr},
    {"version", "", Field::Version, Kind::Identity, FieldVersion, nullptr, false, none, "txtVer", "lblVer", nullptr},
    {"bias_audio_1", "mA", Field::BCAP1, Kind::Setting, FieldBiasAudio1, biasAudio<0>, false, none, "txtBCAP1", nullptr, "lblBCAPUnit1"},
    {"bias_audio_2", "mA", Field::BCAP2, Kind::Setting, FieldBiasAudio1 + 1, biasAudio<1>, false, none, "txtBCAP2", nullptr, "lblBCAPUnit2"},
    {"bias_audio_3", "mA", Field::BCAP3, Kind::Setting, FieldBiasAudio1 + 2, biasAudio<2>, false, none, "txtBCAP3", nullptr, "lblBCAPUnit3"},
    {"bias_audio_4", "mA", Field::BCAP4, Kind::Setting, FieldBiasAudio1 + 3, biasAudio<3>, false, none, "txtBCAP4", nullptr, "lblBCAPUnit4"},
    {"bias_idle_1", "mA", Field::BCI1, Kind::Setting, FieldBiasIdle1, biasIdle<0>, false, none, "txtBCI1", nullptr, "lblBCIUnit1"},
    {"bias_idle_2", "mA", Field::BCI2, Kind::Setting, FieldBiasIdle1 + 1, biasIdle<1>, false, none, "txtBCI2", nullptr, "lblBCIUnit2"},
    {"bias_idle_3", "mA", Field::BCI3, Kind::Setting, FieldBiasIdle1 + 2, biasIdle<2>, false, none, "txtBCI3", nullptr, "lblBCIUnit3"},
    {"bias_idle_4", "mA", Field::BCI4, Kind::Setting, FieldBiasIdle1 + 3, biasIdle<3>, false, none, "txtBCI4", nullptr, "lblBCIUnit4"},
    {"fault_current_min", "mA", Field::FCMin, Kind::Setting, FieldFaultCurrentMin, faultMin, true, none, "txtFC1", "lblFC1", "lblFC1Unit"},
    {"fault_current_max", "mA", Field::FCMax, Kind::Setting, FieldFaultCurrentMax, faultMax, true, none, "txtFC2", "lblFC2", "lblFC2Unit"},
    {"fault_time", "s", Field::FT, Kind::Setting, FieldFaultTime, faultTime, true, none, "txtFT", "lblFT", "lblFTUnit"},
    {"audio_threshold", "", Field::AT, Kind::Setting, FieldAudioThreshold, audioThreshold, false, none, "txtAT", "lblAT", "lblATUnit"},
    {"total_hours", "h", Field::TSH, Kind::Counter, FieldTotalHours, nullptr, false, Counter::TSH, "txtTotal", nullptr, nullptr},
    {"audio_hours", "h", Field::DWA, Kind::Counter, FieldAudioHours, nullptr, false, Counter::DWA, "txtAudio", nullptr, nullptr},
    {"idle_hours", "h", none, Kind::Counter, FieldIdleHours, nullptr, false, none, "txtIdle", nullptr, nullptr},
    {"fault_count_1", "", Field::T1, Kind::Counter, FieldFaultCount1, nullptr, false, Counter::T1, "txtT1", nullptr, nullptr},
    {"fault_count_2", "", Field::T2, Kind::Counter, FieldFaultCount1 + 1, nullptr, false, Counter::T2, "txtT2", nullptr, nullptr},
    {"fault_count_3", "", Field::T3, Kind::Counter, FieldFaultCount1 + 2, nullptr, false, Counter::T3, "txtT3", nullptr, nullptr},
    {"fault_count_4", "", Field::T4, Kind::Counter, FieldFaultCount1 + 3, nullptr, false, Counter::T4, "txtT4", nullptr, nullptr},
}};

// The key must match exactly, including case.
const NamedValue *find(QStringView key)
{
    const auto row = std::find_if(kNamedValues.begin(), kNamedValues.end(),
                                  [key](const NamedValue &r) { return key == QLatin1StringView(r.key); });
    return row == kNamedValues.end() ? nullptr : &*row;
}

// The result is followed without a test for the end of the table, so a new Counter value needs a
// row before it is looked up here. Rows with an empty counter never match.
const NamedValue &rowOf(eeprom::Counter counter)
{
    return *std::find_if(kNamedValues.begin(), kNamedValues.end(),
                         [counter](const NamedValue &r) { return r.counter == counter; });
}

// A row without a field is taken to be the idle hours, so a second computed value would need its
// own way to be told apart here and in nameOf.
int valueOf(const EepromImage &image, const NamedValue &row)
{
    return row.field ? eeprom::shownValue(image, *row.field) : eeprom::idleHours(image);
}

const char *nameOf(const NamedValue &row)
{
    return row.field ? eeprom::fieldSpec(*row.field).name : "Idle hours";
}

QString quantityNameOf(const NamedValue &row)
{
    const QString name = QString::fromUtf8(nameOf(row));
    // This relies on the wording of the field map's names: "Bias current with audio, tube 1" is
    // cut before the comma. A name without that ending gives -1 and is returned whole.
    const qsizetype tube = name.lastIndexOf(QStringLiteral(", tube "));
    return tube < 0 ? name : name.left(tube);
}

QString labelOf(const NamedValue &row)
{
    const QString name = QString::fromUtf8(nameOf(row));
    // The unit is never null in the table; a plain number has an empty text, whose first character
    // is the terminating zero.
    return *row.unit ? QStringLiteral("%1 (%2)").arg(name, QLatin1StringView(row.unit)) : name;
}

QString valueText(const NamedValue &row, int value)
{
    return *row.unit ? QStringLiteral("%1 %2").arg(value).arg(QLatin1StringView(row.unit)) : QString::number(value);
}

// The idle hours have no field and so are not found this way. Callers that may ask for a field
// outside the table must test for nullptr.
const NamedValue *rowOf(eeprom::Field field)
{
    const auto row = std::find_if(kNamedValues.begin(), kNamedValues.end(),
                                  [field](const NamedValue &r) { return r.field == field; });
    return row == kNamedValues.end() ? nullptr : &*row;
}

const NamedValue *rowOfRecordField(int recordField)
{
    const auto row = std::find_if(kNamedValues.begin(), kNamedValues.end(),
                                  [recordField](const NamedValue &r) { return r.recordField == recordField; });
    return row == kNamedValues.end() ? nullptr : &*row;
}

// The image is read through the shown values, the same unit in which validation and the window
// take them.
SettingsInput settingsFromImage(const EepromImage &image, Restrictions restrictions)
{
    SettingsInput in;
    // Both flags must be set because the loop fills four separate values per bias quantity; in
    // shared mode profileFromInput would take the first tube's value for all four.
    in.bcapIndividual = true;
    in.bciIndividual = true;
    in.restrictions = restrictions;
    // Only setting rows have an accessor, so this test also keeps identity and counters out.
    for (const NamedValue &row : kNamedValues)
        if (row.input)
            row.input(in) = valueOf(image, row);
    return in;
}

} // namespace named
