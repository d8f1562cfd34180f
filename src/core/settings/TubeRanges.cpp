// The bias range of each tube type.
#include "settings/TubeRanges.h"

std::array<TubeRangeRow, 20> tubeRange{};

namespace {

// Rows 0-9 in combo-box item order: {default, minimum, maximum}.
constexpr std::array<TubeRangeRow, 10> kTubeTypeRanges{{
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

constexpr bool rangesHoldTheirDefaults()
{
    for (const TubeRangeRow &row : kTubeTypeRanges)
        if (row.minimumMa > row.defaultMa || row.defaultMa > row.maximumMa)
            return false;
    return true;
}
static_assert(rangesHoldTheirDefaults());

} // namespace

void fillTubeRange()
{
    for (std::size_t row = 0; row < kTubeTypeRanges.size(); ++row)
        tubeRange[row] = kTubeTypeRanges[row];
}
