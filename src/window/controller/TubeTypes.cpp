// Tube types in the window: choosing one pulls the tube's bias into its range.
#include "settings/TubeRanges.h"

#include "controller/DevicePage.h"

#include "session/SettingsDraft.h"

void DevicePage::loadTubeRange()
{
    context_.draft.clearTubeTypes();
    showDraft();
}

void DevicePage::doTubeType(int tube)
{
    SettingsDraft &draft = context_.draft;
    // The bias pulled into range is part of choosing the type: one undo step.
    const SettingsDraft::Step step(draft, choosingTubeType(tube, true));
    const int item = draft.tubeType(tube);
    if (item <= kNoTypeRow || item >= kTubeTypeCount)
        return;
    const TubeRangeRow &range = tubeRangeRow(item);
    const eeprom::Field bias = eeprom::Field(int(eeprom::Field::BCAP1) + tube);
    const int value = draft.value(bias);
    if (value >= range.minimumMa && value <= range.maximumMa)
        return;
    draft.setValue(bias, range.defaultMa);
    // The typed value is replaced: the hint line says by what, and why.
    emit hintGiven(QStringLiteral("%1: %2 mA is outside %3\u2013%4 mA for %5, set to %6 mA")
                                 .arg(QString::fromUtf8(eeprom::fieldSpec(bias).name))
                                 .arg(value)
                                 .arg(range.minimumMa)
                                 .arg(range.maximumMa)
                                 .arg(QString::fromUtf8(tubeTypeName(item)))
                                 .arg(range.defaultMa));
}
