#pragma once
// The cells named with the values the window shows for them, and the image a Save would send
// for a set of settings, built without sending anything.
#include "eeprom/EepromImage.h"
#include "eeprom/FieldMap.h"
#include "settings/Validation.h"

#include <QString>

namespace named {

// The unit the window shows a field's value in ("mA", "s", "h"), or "" for a plain number.
QString unitOf(eeprom::Field field);

// "30 mA", the field's value in the image as the window shows it.
QString shownText(const EepromImage &image, eeprom::Field field);

// What cell 0x00-0x7F of the image is, one fact a line: its address and value, its field and
// the part of it, the field's shown value and unit, and the cells it is copied to or from.
QString describeCell(const EepromImage &image, int cell);
// The same, with "Shown in the window" taken from the image the window shows (the settings
// being edited) and, where that differs, what this image holds.
QString describeCell(const EepromImage &image, int cell, const EepromImage &window);

} // namespace named

// The image a Save of these settings would send: the working image with the settings (and
// their bias copies) stored over it, as ModuleSession::writeSettings stores them. The settings
// need not pass validateSettings; values too large for their cells keep their low bytes.
EepromImage imageForSave(const EepromImage &working, const SettingsInput &settings);
