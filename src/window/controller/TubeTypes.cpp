// Tube types in the window: choosing one pulls the tube's bias into its range.
#include "settings/TubeRanges.h"

#include "controller/DevicePage.h"

void DevicePage::loadTubeRange()
{
    for (ComboBox *combo : cbTubeType)
        combo->selectItemAtIndex(0);
}

void DevicePage::doTubeType(int tube)
{
    const int item = cbTubeType[tube]->indexOfSelectedItem();
    if (item <= kNoTypeRow || item >= kTubeTypeCount)
        return;
    const TubeRangeRow &range = tubeRangeRow(item);
    TextField *bias = txtBCAP[tube];
    const int value = bias->intValue();
    if (value < range.minimumMa || value > range.maximumMa)
        bias->setIntValue(range.defaultMa);
}

void DevicePage::doTubeType1(QObject *) { doTubeType(0); }
void DevicePage::doTubeType2(QObject *) { doTubeType(1); }
void DevicePage::doTubeType3(QObject *) { doTubeType(2); }
void DevicePage::doTubeType4(QObject *) { doTubeType(3); }
