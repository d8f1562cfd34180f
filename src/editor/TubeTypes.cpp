// Tube types: their bias ranges, and pulling a tube's bias into its type's range.
#include "editor/TubeTypes.h"

#include "app/HalvorixAppDelegate.h"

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

void HalvorixAppDelegate::loadTubeRange()
{
    fillTubeRange();
    for (ComboBox *combo : cbTubeType)
        combo->selectItemAtIndex(0);
}

void HalvorixAppDelegate::doTubeType(int tube)
{
    const int item = cbTubeType[tube]->indexOfSelectedItem();
    if (item <= kNoTypeRow || item >= kTubeTypeCount)
        return;
    const TubeRangeRow &range = tubeRange[item];
    TextField *bias = txtBCAP[tube];
    const int value = bias->intValue();
    if (value < range.minimumMa || value > range.maximumMa)
        bias->setIntValue(range.defaultMa);
}

void HalvorixAppDelegate::doTubeType1(QObject *) { doTubeType(0); }
void HalvorixAppDelegate::doTubeType2(QObject *) { doTubeType(1); }
void HalvorixAppDelegate::doTubeType3(QObject *) { doTubeType(2); }
void HalvorixAppDelegate::doTubeType4(QObject *) { doTubeType(3); }
