#pragma once
// The allowed bias current with audio present for each tube type, in mA. Row i stands for
// item i of every tube-type combo box; row 0 is "no type".
#include <array>

struct TubeRangeRow {
    int defaultMa, minimumMa, maximumMa;
};

inline constexpr int kTubeTypeCount = 10;
inline constexpr int kNoTypeRow = 0;

// Rows in combo-box item order: {default, minimum, maximum}.
inline constexpr std::array<TubeRangeRow, kTubeTypeCount> kTubeRanges{{
    {25, 10, 100}, // no type
    {30, 20, 50},
    {30, 20, 50},
    {30, 20, 45},
    {25, 20, 30},
    {30, 20, 50},
    {30, 20, 50},
    {30, 20, 55},
    {30, 20, 55},
    {30, 20, 50},
}};

// The name of each row's tube type, as the tube-type lists show it.
inline constexpr std::array<const char *, kTubeTypeCount> kTubeTypeNames{
    "No type", "EL34", "6L6GC", "KT88", "6550", "EL84", "6V6GT", "KT66", "KT77", "6CA7",
};

inline constexpr bool rangesHoldTheirDefaults()
{
    for (const TubeRangeRow &row : kTubeRanges)
        if (row.minimumMa > row.defaultMa || row.defaultMa > row.maximumMa || row.minimumMa <= 0)
            return false;
    return true;
}
static_assert(rangesHoldTheirDefaults());

// The row of a tube-type index; an index outside the table reads as "no type".
inline const TubeRangeRow &tubeRangeRow(int index)
{
    return kTubeRanges[index >= 0 && index < kTubeTypeCount ? index : kNoTypeRow];
}

// The name of a tube-type index; an index outside the table reads as "no type".
inline const char *tubeTypeName(int index)
{
    return kTubeTypeNames[std::size_t(index >= 0 && index < kTubeTypeCount ? index : kNoTypeRow)];
}
