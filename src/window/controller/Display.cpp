// The device page shows the settings draft and, from the session's image, the module's
// version, serial number and counters.
#include "controller/DevicePage.h"

#include "eeprom/FieldMap.h"
#include "history/HistoryRecord.h"
#include "session/ModuleSession.h"
#include "session/SettingsDraft.h"
#include "ui/FormPage.h"
#include "ui/ValueLabels.h"

#include <algorithm>

using eeprom::Field;

namespace {

// The fields shown as a plain number, in the order they are set.
struct PlainField {
    TextField DeviceControls::*control;
    Field field;
};

constexpr std::array<PlainField, 2> kModuleFields{{
    {&DeviceControls::txtVer, Field::Version},
    {&DeviceControls::txtSerial, Field::Serial},
}};

QString decimal(int value) { return QString::number(value); }

} // namespace

void DevicePage::loadFields(int n)
{
    context_.draft.takeImage(context_.session.knowledge().image());
    showImage(n);
}

void DevicePage::showImage(int n)
{
    const EepromImage &image = context_.session.knowledge().image();
    for (const PlainField &shown : kModuleFields)
        (c_.*shown.control).setStringValue(decimal(eeprom::shownValue(image, shown.field)));

    // The counters in texts that name them ("Total Service Hours: 1234", "T1: 0").
    c_.txtTotal.setStringValue(counterText(FieldTotalHours, eeprom::shownValue(image, Field::TSH)));
    c_.txtAudio.setStringValue(counterText(FieldAudioHours, eeprom::shownValue(image, Field::DWA)));
    c_.txtIdle.setStringValue(counterText(FieldIdleHours, eeprom::idleHours(image)));

    // T1 is read from cell 0x68 + n (0x6A for the n of every caller); T2-T4 from their own cells.
    const std::array<int, 4> faultCells{std::clamp(0x68 + n, 0, int(image.size()) - 1), eeprom::fieldSpec(Field::T2).cell,
                                        eeprom::fieldSpec(Field::T3).cell, eeprom::fieldSpec(Field::T4).cell};
    for (int tube = 0; tube < 4; ++tube)
        c_.txtT[tube]->setStringValue(counterText(FieldFaultCount1 + tube, int(image[faultCells[tube]])));
    guide_.clearMarks(); // the fields show the module's values again
    guide_.refresh();
}

void DevicePage::showDraft(bool exactly)
{
    if (!page_.isBuilt())
        return; // the page shows the draft when it is built
    const SettingsDraft &draft = context_.draft;
    binder_.fill(exactly);
    for (int tube = 0; tube < 4; ++tube)
        if (c_.cbTubeType[tube]->indexOfSelectedItem() != draft.tubeType(tube))
            c_.cbTubeType[tube]->selectItemAtIndex(draft.tubeType(tube));
    if (c_.txtAmpName.stringValue() != draft.ampName())
        c_.txtAmpName.setStringValue(draft.ampName());
    if (c_.txtNotes.stringValue() != draft.notes())
        c_.txtNotes.setStringValue(draft.notes());
    modes_.showDraft();
}
