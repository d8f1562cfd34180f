#pragma once
// The columns of a history record, in the order every record is written: the time, the
// amplifier's name and notes, and the module's values, whose column the named-value table gives.
inline constexpr int kRecordFieldCount = 24;

// Field indexes shared by the writer and every reader.
enum RecordField : int {
    FieldTime = 0,
    FieldSerial = 1,
    FieldVersion = 2,
    FieldAmpName = 3,
    FieldNotes = 4,
    FieldBiasAudio1 = 5,  // 5-8: bias current with audio, tubes 1-4 (mA)
    FieldBiasIdle1 = 9,   // 9-12: idle bias current, tubes 1-4 (mA)
    FieldFaultCurrentMin = 13,
    FieldFaultCurrentMax = 14,
    FieldFaultTime = 15,
    FieldAudioThreshold = 16,
    FieldTotalHours = 17,
    FieldAudioHours = 18,
    FieldIdleHours = 19,
    FieldFaultCount1 = 20, // 20-23: fault counters T1-T4
};
