#include "session/WriteRequests.h"

#include "history/HistoryRecord.h"
#include "settings/CellValues.h"
#include "settings/IntValue.h"

#include <algorithm>

WriteRequest settingsWrite(const SettingsInput &settings, const RecordText &text)
{
    WriteRequest request{text, {settings.tubeType, settings.restrictions}, {}, true};
    request.change = [settings](const EepromImage &module) { return imageForSave(module, settings); };
    return request;
}

SettingsInput recordSettings(const QStringList &fields, const SettingsInput &drafted)
{
    const auto value = [&fields](int field) { return leadingInt(fields.value(field)); };
    SettingsInput in = drafted;
    for (int t = 0; t < 4; ++t) {
        in.bcap[t] = value(FieldBiasAudio1 + t);
        in.bci[t] = value(FieldBiasIdle1 + t);
    }
    const auto alike = [](const std::array<int, 4> &values) {
        return std::all_of(values.begin(), values.end(), [&](int v) { return v == values[0]; });
    };
    in.bcapIndividual = !alike(in.bcap);
    in.bciIndividual = !alike(in.bci);
    in.fcMin = value(FieldFaultCurrentMin);
    in.fcMax = value(FieldFaultCurrentMax);
    in.faultTime = value(FieldFaultTime);
    in.audioThreshold = value(FieldAudioThreshold);
    return in;
}

WriteRequest counterReset(eeprom::Counter counter, const RecordText &text)
{
    WriteRequest request{text, {}, {}, false};
    request.change = [counter](const EepromImage &module) {
        EepromImage image = module;
        eeprom::clearCounter(image, counter);
        return image;
    };
    return request;
}

WriteRequest moduleAsItIs(const RecordText &text)
{
    WriteRequest request{text, {}, {}, false};
    request.change = [](const EepromImage &module) { return module; };
    return request;
}

WriteRequest imageWriteBack(const EepromImage &image, CounterRule counters, const RecordText &text,
                            const WriteChecks &checks)
{
    WriteRequest request{text, checks, {}, false};
    request.change = [image, counters](const EepromImage &module) { return withCounters(image, module, counters); };
    return request;
}
