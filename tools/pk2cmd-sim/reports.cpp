/*
 * Builds the texts a run prints, without printing them or touching the module. The dump's row
 * layout is relied on elsewhere: emitEndless and the noisy read search it for row addresses, so a
 * change of spacing here affects them too.
 */
#include "reports.h"

#include <algorithm>
#include <cstdio>

namespace sim {

std::string eepromDump(const Eeprom &cells, int first, int last, bool halfOnly)
{
    std::string text = "Read successfully.\n\nEEData Memory";
    // The last row may be partial: 0x00-0x7F gives 16 rows, 0x38-0x3A gives one. The caller must
    // ensure first <= last <= 0x7F, as cells are indexed unchecked.
    const int rows = (last - first) / 8 + 1;
    const int shownRows = halfOnly ? (rows + 1) / 2 : rows;
    char buf[8];
    for (int row = 0; row < shownRows; ++row) {
        // Rows count from first, not from a multiple of eight, so a read from 0x3B starts with
        // "003B".
        const int start = first + 8 * row;
        std::snprintf(buf, sizeof buf, "\n%04X ", start);
        text += buf;
        for (int e = start; e <= std::min(start + 7, last); ++e) {
            std::snprintf(buf, sizeof buf, "%02X  ", cells[e]);
            text += buf;
        }
    }
    if (!halfOnly)
        text += "\n\nOperation Succeeded\n";
    return text;
}

std::string versionText(bool programmerFound)
{
    return std::string("Executable Version:    1.20.00\n"
                       "Device File Version:   1.55.00\n"
                       "OS Firmware Version:   ")
           + (programmerFound ? "2.32.00" : "PICkit 2 not found") + "\n\n\nOperation Succeeded\n";
}

std::string programReportHeader(std::time_t when)
{
    char stamp[32];
    std::tm local{};
    localtime_r(&when, &local);
    std::strftime(stamp, sizeof stamp, "%d-%b-%Y, %H:%M:%S", &local);
    return std::string("PICkit 2 Program Report\n") + stamp + "\nDevice Type: PIC16F883\n\n";
}

std::string programSucceeded(std::time_t when)
{
    return programReportHeader(when) + "Program Succeeded.\n\nOperation Succeeded\n";
}

std::string programVerifyFailed(std::time_t when, int address, int good, int bad)
{
    char line[48];
    // Cell 1 holding FF instead of 78 prints as "000001    000078   0000FF".
    std::snprintf(line, sizeof line, "%06X    %06X   %06X\n", address, good, bad);
    return programReportHeader(when) + "EEData Memory Errors\n\nAddress   Good     Bad\n" + line + "\n";
}

} // namespace sim
