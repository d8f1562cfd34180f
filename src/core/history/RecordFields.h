#pragma once
// The names and units of the 24 record fields, for every view that shows them (the record
// details, the chart's series, the export's header row). A value's name and unit are those of
// the value table (settings/NamedValues.h); only the record's own texts are named here.
#include "history/HistoryRecord.h"

#include <QString>
#include <array>

struct RecordFieldInfo {
    int index;
    const char *name;
    const char *unit; // empty: none
};

// In record order: kRecordFields[i].index == i.
extern const std::array<RecordFieldInfo, kRecordFieldCount> kRecordFields;

// "Idle bias current, tube 1 (mA)", or the name alone for a field without a unit.
QString recordFieldLabel(int index);
