#include "session/WriteRequests.h"

#include "settings/CellValues.h"
#include "settings/IntValue.h"
#include "settings/NamedValues.h"

#include <algorithm>

WriteRequest settingsWrite(const SettingsInput &settings, const RecordText &text)
{
    WriteRequest request{text, {settings.tubeType, settings.restrictions}, {}, true};
    request.change = [settings](const EepromImage &module) { return imageForSave(module, settings); };
    return request;
}

SettingsInput recordSettings(const QStringList &fields, const SettingsInput &drafted)
{
    SettingsInput in = drafted;
    for (const named::NamedValue &row : named::kNamedValues)
        if (row.kind == named::Kind::Setting)
            row.input(in) = leadingInt(fields.value(row.recordField));
    const auto alike = [](const std::array<int, 4> &values) {
        return std::all_of(values.begin(), values.end(), [&](int v) { return v == values[0]; });
    };
    in.bcapIndividual = !alike(in.bcap);
    in.bciIndividual = !alike(in.bci);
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
