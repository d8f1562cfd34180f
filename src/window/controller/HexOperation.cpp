// The controller's hex writer: the image as the Intel HEX text that programs the module.
#include "controller/HalvorixAppDelegate.h"

#include "base/BuildOptions.h"
#include "eeprom/EepromImage.h"
#include "eeprom/HexWriter.h"

QString HalvorixAppDelegate::load2string(int) const
{
    const QString text = eeprom::hexText(EEPROM);
    if (debug > 2) // tracing goes through the controller's log, which is not const
        const_cast<HalvorixAppDelegate *>(this)->logIT(QStringLiteral("Write(int): loaded to string %1\n").arg(text));
    return text;
}
