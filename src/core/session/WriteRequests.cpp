#include "session/WriteRequests.h"

#include "settings/CellValues.h"

WriteRequest settingsWrite(const SettingsInput &settings, const RecordText &text)
{
    WriteRequest request{{}, text, {settings.tubeType, settings.restrictions}, CounterRule::FromImage, {}};
    request.change = [settings](const EepromImage &module) { return imageForSave(module, settings); };
    return request;
}

WriteRequest counterReset(eeprom::Counter counter, const RecordText &text)
{
    WriteRequest request{{}, text, {}, CounterRule::FromImage, {}};
    request.change = [counter](const EepromImage &module) {
        EepromImage image = module;
        eeprom::clearCounter(image, counter);
        return image;
    };
    return request;
}

WriteRequest moduleAsItIs(const RecordText &text)
{
    WriteRequest request{{}, text, {}, CounterRule::FromImage, {}};
    request.change = [](const EepromImage &module) { return module; };
    return request;
}
