#pragma once

#include <ctime>
#include <string>

#include "module_state.h"

namespace sim {

// Fixed texts, as the programmer prints them.
inline constexpr const char *noProgrammerText = "No PICkit 2 found.\n\n";
inline constexpr const char *vddErrorText = "VDD Error detected.  Check target for proper connectivity.\n\n";
inline constexpr const char *readErrorText = "\nRead Error\n\n";
inline constexpr const char *badHexText =
    "No Image loaded.\nPlease load a hex file before programming or verifying.\n\n";
inline constexpr const char *readToFileText = "Read successfully.\n\nOperation Succeeded\n";
inline constexpr const char *hexWriteErrorText = "Error opening hex file.\n\n";

// The answer to the version query ("-?V"): the executable's, its device file's and the
// programmer's firmware version; without a programmer on USB the firmware line says so.
std::string versionText(bool programmerFound);

// "Read successfully." and the "EEData Memory" rows of cells first..last. With
// halfOnly, the output stops after the first half of the rows, as a cut-off run would.
std::string eepromDump(const Eeprom &cells, int first, int last, bool halfOnly = false);

// Program report header: title, time line ("22-Dec-2026, 15:04:36"), device type.
std::string programReportHeader(std::time_t when);
std::string programSucceeded(std::time_t when);
std::string programVerifyFailed(std::time_t when, int address, int good, int bad);

} // namespace sim
