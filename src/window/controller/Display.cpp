// The device page shows the settings draft and, from the session's image, the module's
// version, serial number and counters.
#include "controller/DevicePage.h"

#include "controller/HalvorixAppDelegate.h"
#include "eeprom/FieldMap.h"
#include "history/HistoryRecord.h"
#include "session/SettingsDraft.h"
#include "ui/FormPage.h"
#include "ui/ValueLabels.h"

#include <algorithm>

using eeprom::Field;

namespace {

// The fields shown as a plain number, in the order they are set.
struct PlainField {
    TextField DevicePage::*control;
    Field field;
};

constexpr std::array<PlainField, 2> kModuleFields{{
    {&DevicePage::txtVer, Field::Version},
    {&DevicePage::txtSerial, Field::Serial},
}};

QString decimal(int value) { return QString::number(value); }

} // namespace

void DevicePage::loadFields(int n)
{
    app_.draft().takeImage(app_.session().knowledge().image());
    showImage(n);
}

void DevicePage::showImage(int n)
{
    const EepromImage &image = app_.session().knowledge().image();
    for (const PlainField &shown : kModuleFields)
        (this->*shown.control).setStringValue(decimal(eeprom::shownValue(image, shown.field)));

    // The counters in texts that name them ("Total Service Hours: 1234", "T1: 0").
    txtTotal.setStringValue(counterText(FieldTotalHours, eeprom::shownValue(image, Field::TSH)));
    txtAudio.setStringValue(counterText(FieldAudioHours, eeprom::shownValue(image, Field::DWA)));
    txtIdle.setStringValue(counterText(FieldIdleHours, eeprom::idleHours(image)));

    // T1 is read from cell 0x68 + n (0x6A for the n of every caller); T2-T4 from their own cells.
    const std::array<int, 4> faultCells{std::clamp(0x68 + n, 0, int(image.size()) - 1), eeprom::fieldSpec(Field::T2).cell,
                                        eeprom::fieldSpec(Field::T3).cell, eeprom::fieldSpec(Field::T4).cell};
    for (int tube = 0; tube < 4; ++tube)
        txtT[tube]->setStringValue(counterText(FieldFaultCount1 + tube, int(image[faultCells[tube]])));
    guide_.clearMarks(); // the fields show the module's values again
    guide_.refresh();
}

void DevicePage::showDraft(bool exactly)
{
    if (!page_.isBuilt())
        return; // the page shows the draft when it is built
    const SettingsDraft &draft = app_.draft();
    binder_.fill(exactly);
    for (int tube = 0; tube < 4; ++tube)
        if (cbTubeType[tube]->indexOfSelectedItem() != draft.tubeType(tube))
            cbTubeType[tube]->selectItemAtIndex(draft.tubeType(tube));
    if (txtAmpName.stringValue() != draft.ampName())
        txtAmpName.setStringValue(draft.ampName());
    if (txtNotes.stringValue() != draft.notes())
        txtNotes.setStringValue(draft.notes());
    if (shownBcapIndividual_ != draft.bcapIndividual())
        styleBiasAudio(draft.bcapIndividual());
    if (shownBciIndividual_ != draft.bciIndividual())
        styleBiasIdle(draft.bciIndividual());
    if (shownAmpNameEditing_ != draft.ampNameEditing())
        styleAmpName(draft.ampNameEditing());
    if (shownFcEditing_ != draft.faultCurrentEditing())
        styleFaultCurrents(draft.faultCurrentEditing());
}
