// The session's working image as the Intel HEX text that programs the module.
#include "controller/HalvorixAppDelegate.h"

#include "eeprom/HexWriter.h"

QString HalvorixAppDelegate::load2string(int) const
{
    return eeprom::hexText(session_.image());
}
