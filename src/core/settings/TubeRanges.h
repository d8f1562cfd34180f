#pragma once
// The allowed bias current with audio present for each tube type, in mA. Row i stands for
// item i of every tube-type combo box; row 0 is "no type". Rows 10-19 stay 0 and no item
// refers to them.
#include <array>

struct TubeRangeRow {
    int defaultMa, minimumMa, maximumMa;
};

extern std::array<TubeRangeRow, 20> tubeRange;

// Rows 0-9 are filled and offered by the combo boxes; row 0 stands for no type chosen.
inline constexpr int kTubeTypeCount = 10;
inline constexpr int kNoTypeRow = 0;

// Writes rows 0-9 with the ranges of the tube types; running it again writes the same values.
void fillTubeRange();
