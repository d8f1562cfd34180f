#pragma once
// Where the module keeps each setting and counter in its EEPROM, and the conversions
// between cells and the values the window shows.
#include "eeprom/EepromImage.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace eeprom {

enum class Field {
    BCAP1, BCAP2, BCAP3, BCAP4,   // bias current with audio present, quarter-mA
    BCI1, BCI2, BCI3, BCI4,       // bias current idle, quarter-mA
    FCMax, FCMin,                 // fault current limits, quarter-mA
    FT,                           // fault time in seconds, half unit
    Version, Serial,
    AT,                           // audio threshold, half unit, one cell
    TSH, DWA,                     // total service hours, hours driven with audio
    T1, T2, T3, T4,               // fault counters per tube
};

// One row of the field map. Multi-cell fields are big-endian; the shown value is raw / scale
// (1 plain, 2 half unit, 4 quarter-milliampere).
struct FieldSpec {
    Field id;
    int cell;
    int width;
    int scale;
    const char *name;
};

inline constexpr std::array<FieldSpec, 20> fieldMap{{
    {Field::BCAP1, 0x00, 2, 4, "Bias current with audio, tube 1"},
    {Field::BCAP2, 0x02, 2, 4, "Bias current with audio, tube 2"},
    {Field::BCAP3, 0x04, 2, 4, "Bias current with audio, tube 3"},
    {Field::BCAP4, 0x06, 2, 4, "Bias current with audio, tube 4"},
    {Field::BCI1, 0x08, 2, 4, "Idle bias current, tube 1"},
    {Field::BCI2, 0x0A, 2, 4, "Idle bias current, tube 2"},
    {Field::BCI3, 0x0C, 2, 4, "Idle bias current, tube 3"},
    {Field::BCI4, 0x0E, 2, 4, "Idle bias current, tube 4"},
    {Field::FCMax, 0x10, 2, 4, "Fault current maximum"},
    {Field::FCMin, 0x12, 2, 4, "Fault current minimum"},
    {Field::FT, 0x14, 2, 2, "Fault time"},
    {Field::Version, 0x16, 2, 1, "Version number"},
    {Field::Serial, 0x1A, 3, 1, "Serial number"},
    {Field::AT, 0x1E, 1, 2, "Audio threshold"},
    {Field::TSH, 0x38, 3, 1, "Total service hours"},
    {Field::DWA, 0x3B, 3, 1, "Hours driven with audio"},
    {Field::T1, 0x6A, 1, 1, "Fault counter, tube 1"},
    {Field::T2, 0x6B, 1, 1, "Fault counter, tube 2"},
    {Field::T3, 0x6C, 1, 1, "Fault counter, tube 3"},
    {Field::T4, 0x6D, 1, 1, "Fault counter, tube 4"},
}};

// Rows are in the order of the enum, so a field's row is found by index.
inline constexpr bool fieldMapInEnumOrder()
{
    for (std::size_t i = 0; i < fieldMap.size(); ++i)
        if (static_cast<std::size_t>(fieldMap[i].id) != i)
            return false;
    return true;
}
static_assert(fieldMapInEnumOrder());

// The bias block 0x00-0x0F is copied to these offsets whenever settings are stored.
inline constexpr int biasBlockSize = 0x10;
inline constexpr std::array<int, 2> biasMirrorOffsets{0x40, 0x50};

const FieldSpec &fieldSpec(Field field);

std::uint32_t rawValue(const EepromImage &image, Field field);
int shownValue(const EepromImage &image, Field field);
// TSH - DWA as a signed 32-bit difference: negative when DWA exceeds TSH.
int idleHours(const EepromImage &image);

// Edited settings in storage units (shown value x 4 for currents, x 2 for FT and AT).
struct StoredSettings {
    std::array<std::int32_t, 4> bcap{};
    std::array<std::int32_t, 4> bci{};
    std::int32_t fcMin = 0;
    std::int32_t fcMax = 0;
    std::int32_t faultTime = 0;
    std::int32_t audioThreshold = 0;
};

// Writes the settings cells and the two bias mirrors; every other cell keeps its value.
void storeSettings(EepromImage &image, const StoredSettings &settings);

enum class Counter { TSH, DWA, T1, T2, T3, T4 };

struct CounterSpec {
    Counter id;
    Field field;
};

// The counters a reset clears; their cells are those of the field.
inline constexpr std::array<CounterSpec, 6> counterMap{{
    {Counter::TSH, Field::TSH},
    {Counter::DWA, Field::DWA},
    {Counter::T1, Field::T1},
    {Counter::T2, Field::T2},
    {Counter::T3, Field::T3},
    {Counter::T4, Field::T4},
}};

inline constexpr bool counterMapInEnumOrder()
{
    for (std::size_t i = 0; i < counterMap.size(); ++i)
        if (static_cast<std::size_t>(counterMap[i].id) != i)
            return false;
    return true;
}
static_assert(counterMapInEnumOrder());

const CounterSpec &counterSpec(Counter counter);
// Sets every cell of the counter to 0.
void clearCounter(EepromImage &image, Counter counter);

} // namespace eeprom
