// Showing the image's settings and counters in the device page.
#include "controller/DevicePage.h"

#include "controller/HalvorixAppDelegate.h"
#include "eeprom/FieldMap.h"
#include "history/HistoryRecord.h"
#include "settings/NamedValues.h"

#include <algorithm>

using eeprom::Field;

namespace {

// The fields shown as a plain number, in the order they are set.
struct PlainField {
    TextField DevicePage::*control;
    Field field;
};

constexpr std::array<PlainField, 4> kSettingsFields{{
    {&DevicePage::txtFT, Field::FT},
    {&DevicePage::txtAT, Field::AT},
    {&DevicePage::txtVer, Field::Version},
    {&DevicePage::txtSerial, Field::Serial},
}};

QString decimal(int value) { return QString::number(value); }

// Sets four per-tube fields from consecutive fields of the map and says whether the four
// values, as read back from the fields, are equal.
bool showTubes(const EepromImage &image, const std::array<TextField *, 4> &fields, Field first)
{
    for (int tube = 0; tube < 4; ++tube)
        fields[tube]->setStringValue(decimal(eeprom::shownValue(image, Field(int(first) + tube))));
    return std::all_of(fields.begin() + 1, fields.end(),
                       [&](const TextField *field) { return field->intValue() == fields[0]->intValue(); });
}

} // namespace

void DevicePage::loadFields(int n)
{
    const EepromImage &image = app_.session().image();
    setBiasAudioMode(showTubes(image, txtBCAP, Field::BCAP1));
    setBiasIdleMode(showTubes(image, txtBCI, Field::BCI1));

    txtFC1.setStringValue(decimal(eeprom::shownValue(image, Field::FCMin)));
    txtFC2.setStringValue(decimal(eeprom::shownValue(image, Field::FCMax)));
    if (txtFC1.isEditable()) {
        doEditFC(btnEditFC.widget());
        btnEditFC.setState(0);
    }

    for (const PlainField &shown : kSettingsFields)
        (this->*shown.control).setStringValue(decimal(eeprom::shownValue(image, shown.field)));

    // The counters as numbers in their unit ("1234 h"); their labels say what they count.
    txtTotal.setStringValue(named::valueText(named::rowOf(eeprom::Counter::TSH), eeprom::shownValue(image, Field::TSH)));
    txtAudio.setStringValue(named::valueText(named::rowOf(eeprom::Counter::DWA), eeprom::shownValue(image, Field::DWA)));
    txtIdle.setStringValue(named::valueText(*named::rowOfRecordField(FieldIdleHours), eeprom::idleHours(image)));

    // T1 is read from cell 0x68 + n (0x6A for the n of every caller); T2-T4 from their own cells.
    const std::array<int, 4> faultCells{std::clamp(0x68 + n, 0, int(image.size()) - 1), eeprom::fieldSpec(Field::T2).cell,
                                        eeprom::fieldSpec(Field::T3).cell, eeprom::fieldSpec(Field::T4).cell};
    for (int tube = 0; tube < 4; ++tube)
        txtT[tube]->setStringValue(decimal(int(image[faultCells[tube]])));
    guide_.clearMarks(); // the fields show the module's values again
    guide_.refresh();
}
