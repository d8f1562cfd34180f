// pk2cmd-sim: answers the programmer command lines the configurator uses, as a PICkit 2
// with a module on its PIC16F883 would. The module's EEPROM lives in a state file; see
// README.md for the environment variables and faults.

#include <fcntl.h>
#include <unistd.h>

#include "faults.h"
#include "hex_file.h"
#include "image_option.h"
#include "module_state.h"
#include "reports.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace sim;

namespace {

constexpr std::string_view deviceWord = "/PPIC16F883";

// Faults that store one cell 4 higher than the file says and still report success: under
// miswrite the low byte of tube 1's bias current with audio (1 mA more), under miswrite-copy the
// high byte of tube 1's idle bias in the second bias copy.
struct Miswrite {
    Fault fault;
    std::size_t cell;
};
constexpr Miswrite miswrites[] = {{Fault::Miswrite, 0x01}, {Fault::MiswriteCopy, 0x48}};
constexpr int miswriteDelta = 4;
// Under slow-write: the cells of the first part, and the pause before the second.
constexpr std::size_t slowWriteFirstPart = 0x40;
constexpr int slowWritePauseMs = 1500;
constexpr int serviceHoursLastCell = 0x3A;
// Under chatty-write: what programming prints before its normal output.
constexpr std::size_t chattyWriteBytes = 2 * 1024 * 1024;

struct Command {
    enum class Kind { Read, ReadToFile, Program, Version } kind = Kind::Read;
    int first = 0x00;
    int last = 0x7F;
    std::string path;
};

struct Outcome {
    std::string text;
    int exitCode = 0;
    std::optional<Eeprom> store; // new module contents, saved before the text is printed
};

void logInvocation(int argc, char **argv)
{
    const char *logPath = std::getenv("PK2CMD_SIM_LOG");
    if (!logPath || !*logPath)
        return;
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += '\t';
        line += argv[i];
    }
    std::ofstream(logPath, std::ios::app | std::ios::binary) << line << '\n';
}

// Under PK2CMD_SIM_RUN_LOG: "start <pid> <words>" when a run begins and "end <pid>" when it
// ends, by itself or by SIGTERM, so a test can tell whether two runs ever overlapped.
int runLogFd = -1;
char runEndLine[64];
std::size_t runEndLength = 0;

void logRunEnd()
{
    if (runLogFd >= 0 && runEndLength > 0)
        [[maybe_unused]] auto written = ::write(runLogFd, runEndLine, runEndLength);
}

void endOnTerm(int)
{
    logRunEnd();
    ::_exit(128 + SIGTERM);
}

void logRunStart(int argc, char **argv)
{
    const char *logPath = std::getenv("PK2CMD_SIM_RUN_LOG");
    if (!logPath || !*logPath)
        return;
    runLogFd = ::open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (runLogFd < 0)
        return;
    const std::string pid = std::to_string(::getpid());
    std::string line = "start " + pid;
    for (int i = 1; i < argc; ++i)
        line += std::string(" ") + argv[i];
    line += '\n';
    [[maybe_unused]] auto written = ::write(runLogFd, line.data(), line.size());
    runEndLength = std::size_t(std::snprintf(runEndLine, sizeof runEndLine, "end %s\n", pid.c_str()));
    std::atexit(logRunEnd);
    std::signal(SIGTERM, endOnTerm);
}

[[noreturn]] void quit(const std::string &text, int code)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    std::exit(code);
}

std::optional<int> parseHex(std::string_view digits)
{
    int value = 0;
    if (digits.empty() || digits.size() > 4)
        return std::nullopt;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (ec != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// "-GE<first>-<last>" in hex; "-GE" alone reads the whole EEPROM.
std::optional<Command> parseReadRange(std::string_view range)
{
    Command command;
    if (range.empty())
        return command;
    const std::size_t dash = range.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const auto first = parseHex(range.substr(0, dash));
    const auto last = parseHex(range.substr(dash + 1));
    if (!first || !last || *first > *last || *last > 0x7F)
        return std::nullopt;
    command.first = *first;
    command.last = *last;
    return command;
}

Command parseCommand(int argc, char **argv)
{
    // The version query names no device.
    if (argc == 2 && (std::string_view(argv[1]) == "-?V" || std::string_view(argv[1]) == "-?v"))
        return {Command::Kind::Version, 0, 0, {}};
    if (argc < 2 || std::string_view(argv[1]).substr(0, 2) != "/P")
        quit("A device must be selected with /P<part>.\n", 1);
    if (argv[1] != deviceWord)
        quit("Could not find device " + std::string(argv[1] + 2) + ".\n", 1);
    const std::vector<std::string_view> words(argv + 2, argv + argc);
    if (words.size() == 1 && words[0].substr(0, 3) == "-GE") {
        if (auto command = parseReadRange(words[0].substr(3)))
            return *command;
        quit("Illegal EEData range: " + std::string(words[0]) + "\n", 1);
    }
    if (words.size() == 1 && words[0].substr(0, 3) == "-GF" && words[0].size() > 3)
        return {Command::Kind::ReadToFile, 0x00, 0x7F, std::string(words[0].substr(3))};
    if (!words.empty() && words[0] == "-ME" && words.size() <= 2) {
        // Programming without a loadable file is refused below like a bad file.
        Command command{Command::Kind::Program, 0x00, 0x7F, {}};
        if (words.size() == 2) {
            if (words[1].substr(0, 2) != "-F")
                quit("Unknown option " + std::string(words[1]) + "\n", 1);
            command.path = words[1].substr(2);
        }
        return command;
    }
    quit("Unsupported command line: use -GE<first>-<last>, -GF<file>, -ME -F<file> or -?V.\n", 1);
}

std::optional<std::string> readFile(const std::string &path)
{
    if (path.empty())
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

Outcome readToFile(const Command &command, const Eeprom &module)
{
    std::ofstream out(command.path, std::ios::binary | std::ios::trunc);
    out << deviceToHex(module);
    out.flush();
    if (!out)
        return {hexWriteErrorText, 1, {}};
    return {readToFileText, 0, {}};
}

// Programs the whole EEPROM from the file, then verifies by reading it back. An
// unplugged module takes no data, so its read-back (all zeros) fails on the first
// nonzero cell; under verify-failure the writes do not take and cells read back
// erased (0xFF). A failed verify leaves the module as it was.
Outcome program(const Command &command, const Eeprom &module, Fault fault)
{
    const auto text = readFile(command.path);
    const auto image = text ? parseEepromHex(*text) : std::nullopt;
    if (!image)
        return {badHexText, 1, {}};
    if (fault == Fault::ChattyWrite) {
        // Far more than a reader keeps of a run's output, before the write itself.
        const std::string line = "Writing EEPROM row ........................................................\n";
        for (std::size_t printed = 0; printed < chattyWriteBytes; printed += line.size())
            std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    if (fault == Fault::SlowWrite) {
        // The first half of the cells now, the rest after a pause: a run cut in the pause
        // leaves new cells 0x00-0x3F beside the old copies and counters.
        Eeprom half = module;
        std::copy(image->begin(), image->begin() + slowWriteFirstPart, half.begin());
        saveState(statePath(), half);
        std::this_thread::sleep_for(std::chrono::milliseconds(slowWritePauseMs));
    }

    Eeprom readBack = *image;
    if (fault == Fault::Unplugged) {
        readBack.fill(0x00);
    } else if (fault == Fault::VerifyFailure) {
        readBack.fill(0xFF);
        if (readBack == *image)
            readBack[0] = 0x00;
    }
    const std::time_t now = std::time(nullptr);
    for (std::size_t e = 0; e < readBack.size(); ++e)
        if (readBack[e] != (*image)[e])
            return {programVerifyFailed(now, static_cast<int>(e), (*image)[e], readBack[e]), 1, {}};

    Outcome done{programSucceeded(now), 0, {}};
    if (fault != Fault::Unplugged)
        done.store = *image;
    for (const Miswrite &miswrite : miswrites)
        if (fault == miswrite.fault)
            (*done.store)[miswrite.cell] = static_cast<std::uint8_t>((*image)[miswrite.cell] + miswriteDelta);
    if (fault == Fault::CounterAdvance) {
        // The three big-endian cells of the total service hours, with the carry.
        for (int cell = serviceHoursLastCell; cell >= serviceHoursLastCell - 2; --cell)
            if (++(*done.store)[cell] != 0)
                break;
    }
    return done;
}

Outcome run(const Command &command, const Eeprom &module, Fault fault)
{
    Eeprom visible = module;
    if (fault == Fault::Unplugged)
        visible.fill(0x00);
    switch (command.kind) {
    case Command::Kind::Read: {
        std::string dump = eepromDump(visible, command.first, command.last, fault == Fault::Short);
        // One character of noise on the line: the first digit of cell 0x38's value.
        const std::size_t row = dump.find("\n0038 ");
        if (fault == Fault::Noisy && row != std::string::npos)
            dump[row + 6] = 'G';
        return {dump, 0, {}};
    }
    case Command::Kind::ReadToFile:
        return readToFile(command, visible);
    case Command::Kind::Program:
        return program(command, module, fault);
    case Command::Kind::Version:
        break; // answered before the module is looked at
    }
    return {};
}

// Faults that replace the whole answer and leave the module alone.
std::optional<std::string> failureText(Fault fault)
{
    switch (fault) {
    case Fault::NoProgrammer:
        return noProgrammerText;
    case Fault::VddError:
        return vddErrorText;
    case Fault::ReadError:
        return readErrorText;
    case Fault::Garbage:
        return garbageText();
    default:
        return std::nullopt;
    }
}

// The version query asks the programmer only, not the module: the module's faults do not
// change its answer, but a missing programmer and the ways of printing do.
int answerVersion(Fault fault)
{
    const std::string text = versionText(fault != Fault::NoProgrammer);
    if (fault == Fault::Chunked || fault == Fault::Hang || fault == Fault::IgnoreTerm)
        emit(text, fault);
    else
        quit(text, 0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The list of faults, for the documents that describe them.
    if (argc == 2 && std::string_view(argv[1]) == "--faults")
        quit(faultNameList(), 0);
    if (argc == 3 && std::string_view(argv[1]) == "--image") {
        try {
            return startOnImage(argv[2]);
        } catch (const std::exception &error) {
            quit(std::string("pk2cmd-sim: ") + error.what() + "\n", 2);
        }
    }
    logInvocation(argc, argv);
    logRunStart(argc, argv);

    const char *faultName = std::getenv("PK2CMD_SIM_FAULT");
    const auto fault = faultFromName(faultName ? faultName : "");
    if (!fault)
        quit("pk2cmd-sim: unknown fault " + std::string(faultName) + "\n", 2);
    if (*fault == Fault::IgnoreTerm)
        std::signal(SIGTERM, SIG_IGN);

    if (const char *delay = std::getenv("PK2CMD_SIM_DELAY_MS"); delay && *delay) {
        const std::string_view digits(delay);
        long ms = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
        if (ec != std::errc{} || end != digits.data() + digits.size() || ms < 0)
            quit("pk2cmd-sim: bad PK2CMD_SIM_DELAY_MS " + std::string(digits) + "\n", 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

    const Command command = parseCommand(argc, argv);
    if (command.kind == Command::Kind::Version)
        return answerVersion(*fault);
    if (const auto text = failureText(*fault)) {
        emit(*text, *fault);
        return 1;
    }

    const std::string path = statePath();
    try {
        if (*fault == Fault::Endless)
            emitEndless(loadOrCreateState(path)); // never returns; the module is left alone
        const Outcome outcome = run(command, loadOrCreateState(path), *fault);
        // A run that hangs never completes, so it never changes the module.
        if (outcome.store && *fault != Fault::Hang && *fault != Fault::IgnoreTerm)
            saveState(path, *outcome.store);
        emit(outcome.text, *fault);
        return outcome.exitCode;
    } catch (const std::exception &error) {
        quit(std::string("pk2cmd-sim: ") + error.what() + "\n", 2);
    }
}
