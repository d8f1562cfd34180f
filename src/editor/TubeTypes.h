#pragma once
// The allowed bias current with audio present for each tube type, in mA. Row i stands for
// item i of every tube-type combo box; row 0 is "no type". Rows 10-19 stay 0 and no item
// refers to them.
#include <array>

struct TubeRangeRow {
    int defaultMa, minimumMa, maximumMa;
};

extern std::array<TubeRangeRow, 20> tubeRange;

// Writes rows 0-9 with the ranges of the tube types; running it again writes the same values.
void fillTubeRange();
