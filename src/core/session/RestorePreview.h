#pragma once
// What a restore would send, so it can be shown and confirmed before anything is written.
#include "eeprom/EepromImage.h"

#include <QStringList>

// The working image with a history record's settings (fields 5-16, read by the leading-number
// rule as the editor reads them) stored into it, each tube with its own value: the image a
// restore of that record sends when its values pass the checks.
EepromImage imageWithRecordSettings(const EepromImage &current, const QStringList &fields);
