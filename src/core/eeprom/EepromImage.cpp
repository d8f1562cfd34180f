/*
 * Defines the global image, with all 256 cells zero from program start.
 */
#include "eeprom/EepromImage.h"

EepromImage EEPROM{};
