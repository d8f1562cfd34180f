// The controller's dump reader: the programmer's output read into the image.
#include "base/BuildOptions.h"
#include "controller/HalvorixAppDelegate.h"
#include "eeprom/DumpReader.h"

bool HalvorixAppDelegate::load2array(const QString &text)
{
    std::function<void(const QString &)> trace;
    if (debug > 2)
        trace = [this](const QString &message) { logIT(message); };
    return eeprom::readDump(text, EEPROM, trace);
}
