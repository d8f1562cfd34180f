#include "image_option.h"

#include "hex_file.h"
#include "module_state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

int refuse(const std::string &file, const std::string &why)
{
    std::fprintf(stdout, "pk2cmd-sim: %s cannot be used: %s\n", file.c_str(), why.c_str());
    return 2;
}

// The first line that cannot be loaded on its own, counted from 1; 0 when each line can.
std::size_t firstBadLine(const std::string &text)
{
    std::istringstream in(text);
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number)
        if (!line.empty() && !parseEepromHex(line))
            return number;
    return 0;
}

std::filesystem::path imagesFolder()
{
    const std::filesystem::path folder = std::filesystem::path(statePath()).parent_path();
    return folder.filename() == "images" ? folder : folder / "images";
}

} // namespace

int startOnImage(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in)
        return refuse(file, "it cannot be read");
    const auto cells = parseEepromHex(text.str());
    if (!cells) {
        const std::size_t line = firstBadLine(text.str());
        return refuse(file, line ? "line " + std::to_string(line) + " is not a record the programmer loads"
                                 : std::string("it is not an Intel HEX file of the module's EEPROM"));
    }
    const std::string state = (imagesFolder() / (std::filesystem::path(file).stem().string() + ".state")).string();
    saveState(state, *cells);
    std::fprintf(stdout, "The simulated module holds %s in a state of its own; run on it with\nPK2CMD_SIM_STATE=%s\n",
                 file.c_str(), state.c_str());
    return 0;
}

} // namespace sim
