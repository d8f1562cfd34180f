#pragma once

#include <string>

namespace sim {

// --image FILE: the module's EEPROM from a backup or any Intel HEX file of the module, read as
// programming reads a file, into a state file of its own (images/<name>.state beside the
// default state), so the default module is left as it was. Prints the PK2CMD_SIM_STATE setting
// that runs on it and returns 0; a file that cannot be loaded is refused with its line and 2.
int startOnImage(const std::string &file);

} // namespace sim
