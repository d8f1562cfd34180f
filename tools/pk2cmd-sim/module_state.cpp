/*
 * Keeps the simulated module's EEPROM between runs as a text file of hex bytes. loadOrCreateState
 * reads that file through parseState, or starts from factoryEeprom and saves the result at once,
 * so later runs find the same module. saveState writes formatState's text to a temporary file and
 * renames it over the old one. The path comes from the caller, normally from statePath.
 */
#include "module_state.h"

#include "hex_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace sim {

namespace {

// High byte first: 400 is 0x0190 and is stored as 0x01, 0x90.
void put16(Eeprom &cells, int at, unsigned value)
{
    cells[at] = static_cast<std::uint8_t>(value >> 8);
    cells[at + 1] = static_cast<std::uint8_t>(value);
}

// The top byte goes first and put16 stores the rest, so 12345 becomes 0x00, 0x30, 0x39.
void put24(Eeprom &cells, int at, unsigned value)
{
    cells[at] = static_cast<std::uint8_t>(value >> 16);
    put16(cells, at + 1, value & 0xFFFF);
}

} // namespace

Eeprom factoryEeprom()
{
    // Cells not set below stay 0x00, unlike cells missing from a HEX file, which become 0xFF.
    // Currents are stored in quarter milliamperes, so 120 stands for 30 mA.
    Eeprom cells{};
    for (int tube = 0; tube < 4; ++tube) {
        put16(cells, 0x00 + 2 * tube, 120); // bias with audio, 30 mA
        put16(cells, 0x08 + 2 * tube, 100); // idle bias, 25 mA
    }
    put16(cells, 0x10, 400);   // fault current maximum, 100 mA
    put16(cells, 0x12, 40);    // fault current minimum, 10 mA
    put16(cells, 0x14, 2);     // fault time, 1 s
    put16(cells, 0x16, 3);     // version
    put24(cells, 0x1A, 12345); // serial number
    cells[0x1E] = 100;         // audio threshold 50
    put24(cells, 0x38, 1234);  // service hours
    put24(cells, 0x3B, 666);   // hours with audio
    // This must follow the bias writes above, since it copies cells 0x00-0x0F as they are now.
    for (int i = 0; i < 16; ++i) {
        cells[0x40 + i] = cells[i]; // bias mirrors
        cells[0x50 + i] = cells[i];
    }
    cells[0x6A] = 1; // fault counters
    cells[0x6C] = 2;
    return cells;
}

std::string statePath()
{
    if (const char *path = std::getenv("PK2CMD_SIM_STATE"); path && *path)
        return path;
    // With HOME unset or empty the path is relative to the current directory.
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/state/halvorix-sim/module.hex";
}

std::string formatState(const Eeprom &cells)
{
    std::string text;
    char buf[4];
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", cells[i]);
        text += buf;
        text += (i % 8 == 7) ? '\n' : ' ';
    }
    return text;
}

std::optional<Eeprom> parseState(const std::string &text)
{
    Eeprom cells{};
    std::istringstream in(text);
    std::string word;
    std::size_t count = 0;
    while (in >> word) {
        // Testing the count before the store keeps a 129th byte from being written past the array.
        if (count == cells.size() || word.size() != 2)
            return std::nullopt;
        const int hi = hexDigit(word[0]), lo = hexDigit(word[1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        cells[count++] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    // A short or empty file is refused here instead of being padded with zeros.
    if (count != cells.size())
        return std::nullopt;
    return cells;
}

Eeprom loadOrCreateState(const std::string &path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        const Eeprom cells = factoryEeprom();
        saveState(path, cells);
        return cells;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed open shows up here; an empty file gets past this and fails in parseState.
    if (!in)
        throw std::runtime_error("cannot read state file " + path);
    if (auto cells = parseState(text.str()))
        return *cells;
    throw std::runtime_error("bad state file " + path);
}

void saveState(const std::string &path, const Eeprom &cells)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    // A bare file name has no directory to create.
    if (target.has_parent_path())
        fs::create_directories(target.parent_path());
    // The temporary file sits beside the target, because a rename cannot cross file systems. The
    // process id keeps runs at the same time from sharing one.
    const std::string temp = path + ".tmp." + std::to_string(::getpid());
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << formatState(cells);
        out.flush();
        if (!out) {
            fs::remove(temp);
            throw std::runtime_error("cannot write state file " + path);
        }
    }
    fs::rename(temp, target);
}

} // namespace sim
