#pragma once
// The names and units of the 24 record fields, one table for every view that shows them
// (the record details, the chart's series, the export's header row).
#include "history/HistoryRecord.h"

#include <QString>
#include <array>

struct RecordFieldInfo {
    int index;
    const char *name;
    const char *unit; // empty: none
};

inline constexpr std::array<RecordFieldInfo, kRecordFieldCount> kRecordFields{{
    {FieldTime, "Time (UTC)", ""},
    {FieldSerial, "Serial number", ""},
    {FieldVersion, "Version", ""},
    {FieldAmpName, "Amplifier", ""},
    {FieldNotes, "Notes", ""},
    {FieldBiasAudio1, "Bias with audio T1", "mA"},
    {FieldBiasAudio1 + 1, "Bias with audio T2", "mA"},
    {FieldBiasAudio1 + 2, "Bias with audio T3", "mA"},
    {FieldBiasAudio1 + 3, "Bias with audio T4", "mA"},
    {FieldBiasIdle1, "Idle bias T1", "mA"},
    {FieldBiasIdle1 + 1, "Idle bias T2", "mA"},
    {FieldBiasIdle1 + 2, "Idle bias T3", "mA"},
    {FieldBiasIdle1 + 3, "Idle bias T4", "mA"},
    {FieldFaultCurrentMin, "Fault current min", "mA"},
    {FieldFaultCurrentMax, "Fault current max", "mA"},
    {FieldFaultTime, "Fault time", "s"},
    {FieldAudioThreshold, "Audio threshold", ""},
    {FieldTotalHours, "Service hours", "h"},
    {FieldAudioHours, "Hours with audio", "h"},
    {FieldIdleHours, "Idle hours", "h"},
    {FieldFaultCount1, "Faults T1", ""},
    {FieldFaultCount1 + 1, "Faults T2", ""},
    {FieldFaultCount1 + 2, "Faults T3", ""},
    {FieldFaultCount1 + 3, "Faults T4", ""},
}};

inline constexpr bool recordFieldsInOrder()
{
    for (int i = 0; i < kRecordFieldCount; ++i) {
        if (kRecordFields[i].index != i)
            return false;
    }
    return true;
}
static_assert(recordFieldsInOrder());

// "Idle bias T1 (mA)", or the name alone for a field without a unit.
QString recordFieldLabel(int index);
