#include "faults.h"

#include "reports.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace sim {

namespace {

struct FaultName {
    std::string_view name;
    Fault fault;
};

constexpr FaultName faultNames[] = {
    {"", Fault::None},
    {"no-programmer", Fault::NoProgrammer},
    {"unplugged", Fault::Unplugged},
    {"vdd-error", Fault::VddError},
    {"read-error", Fault::ReadError},
    {"verify-failure", Fault::VerifyFailure},
    {"short", Fault::Short},
    {"garbage", Fault::Garbage},
    {"chunked", Fault::Chunked},
    {"hang", Fault::Hang},
    {"ignore-term", Fault::IgnoreTerm},
    {"endless", Fault::Endless},
    {"noisy", Fault::Noisy},
    {"miswrite", Fault::Miswrite},
    {"counter-advance", Fault::CounterAdvance},
    {"miswrite-copy", Fault::MiswriteCopy},
    {"slow-write", Fault::SlowWrite},
    {"chatty-write", Fault::ChattyWrite},
};

void writeOut(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

std::optional<Fault> faultFromName(std::string_view name)
{
    for (const auto &entry : faultNames)
        if (entry.name == name)
            return entry.fault;
    return std::nullopt;
}

std::string faultNameList()
{
    std::string list;
    for (const auto &entry : faultNames)
        if (!entry.name.empty())
            list.append(entry.name).append("\n");
    return list;
}

std::string garbageText()
{
    // The stray byte inside "Memory" keeps a search for the dump header from matching.
    std::string text;
    for (int i = 0; i < 6; ++i) {
        text += "USB frame ";
        text += std::to_string(i);
        text += ": \x02\x7f\xff\xfe stall \xc3\x28 EEData Mem\x80ory? ";
        text += "\xe2\x82 resync \xf0\x9f\x98 00  78  00  FF  \xed\xa0\x80\n";
    }
    return text;
}

void emit(const std::string &text, Fault fault)
{
    if (fault == Fault::Chunked) {
        // A text of 20 bytes goes out as 7, 7 and 6; substr clamps the last piece.
        constexpr std::size_t piece = 7;
        for (std::size_t at = 0; at < text.size(); at += piece) {
            if (at > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            writeOut(std::string_view(text).substr(at, piece));
        }
        return;
    }
    if (fault == Fault::Hang || fault == Fault::IgnoreTerm) {
        // Rounding up means even a one-byte text shows something before the wait.
        writeOut(std::string_view(text).substr(0, (text.size() + 1) / 2));
        for (;;)
            ::pause(); // SIGTERM ends the run unless it is ignored; SIGKILL always does
    }
    writeOut(text);
}

void emitEndless(const Eeprom &cells)
{
    const std::string dump = eepromDump(cells, 0x00, 0x7F);
    // The match starts at the newline before the first row, so repeated copies join without a
    // separator. Searching for the blank line from here skips the earlier one, after "Read
    // successfully."
    const std::size_t rowsStart = dump.find("\n0000 ");
    const std::size_t rowsEnd = dump.find("\n\n", rowsStart);
    writeOut(std::string_view(dump).substr(0, rowsStart));
    // The sixteen rows repeated into a block of about 64 KB, so the output comes fast.
    const std::string rows = dump.substr(rowsStart, rowsEnd - rowsStart);
    // Sixteen rows of 38 bytes make 608, so the loop stops at 108 copies, 65664 bytes.
    std::string block;
    while (block.size() < 64 * 1024)
        block += rows;
    for (;;) {
        if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size() || std::fflush(stdout) != 0)
            std::exit(1); // the reader closed the pipe
    }
}

} // namespace sim
