#pragma once
// The note the history record of a counter reset carries, one per counter.
#include "eeprom/FieldMap.h"

#include <array>

struct CounterResetNote {
    eeprom::Counter counter;
    const char *note; // why the history record was written
};

inline constexpr std::array<CounterResetNote, 6> kCounterResetNotes{{
    {eeprom::Counter::TSH, "Resetting Total Service Hours"},
    {eeprom::Counter::DWA, "Resetting Driven With Audio"},
    {eeprom::Counter::T1, "Resetting Fault on Tube 1"},
    {eeprom::Counter::T2, "Resetting Fault on Tube 2"},
    {eeprom::Counter::T3, "Resetting Fault on Tube 3"},
    {eeprom::Counter::T4, "Resetting Fault on Tube 4"},
}};

inline constexpr bool resetNotesInEnumOrder()
{
    for (std::size_t i = 0; i < kCounterResetNotes.size(); ++i)
        if (static_cast<std::size_t>(kCounterResetNotes[i].counter) != i)
            return false;
    return true;
}
static_assert(resetNotesInEnumOrder());

inline const char *resetNote(eeprom::Counter counter)
{
    return kCounterResetNotes[static_cast<std::size_t>(counter)].note;
}
