/*
 * Builds a validation input from the text fields of a history record and stores its settings into
 * a copy of the given image, so the caller's image stays as it was.
 */
#include "session/RestorePreview.h"

#include "history/HistoryRecord.h"
#include "settings/IntValue.h"
#include "settings/Validation.h"

EepromImage imageWithRecordSettings(const EepromImage &current, const QStringList &fields)
{
    // QStringList::value gives an empty string for an index past the end, so a short record
    // reaches leadingInt as empty text.
    const auto value = [&fields](int field) { return leadingInt(fields.value(field)); };
    SettingsInput in;
    in.bcapIndividual = true;
    in.bciIndividual = true;
    for (int t = 0; t < 4; ++t) {
        in.bcap[t] = value(FieldBiasAudio1 + t);
        in.bci[t] = value(FieldBiasIdle1 + t);
    }
    in.fcMin = value(FieldFaultCurrentMin);
    in.fcMax = value(FieldFaultCurrentMax);
    in.faultTime = value(FieldFaultTime);
    in.audioThreshold = value(FieldAudioThreshold);
    EepromImage image = current;
    eeprom::storeSettings(image, storedSettings(in));
    return image;
}
