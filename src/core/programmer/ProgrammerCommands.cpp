#include "programmer/ProgrammerCommands.h"

#include <array>

namespace programmer {

namespace {

// The microcontroller on the module, named in every command line.
constexpr char kDeviceWord[] = "/PPIC16F883";

struct CommandLine {
    Command command;
    bool writes;
    const char *word;     // the command's own argument word
    const char *fileFlag; // joined to the hex file's path as one more word, or none
};

constexpr std::array<CommandLine, 4> kCommandLines{{
    {Command::ReadAll, false, "-GE0-7F", nullptr},
    {Command::ReadCounters, false, "-GE67-7F", nullptr},
    {Command::ReadToHexFile, false, nullptr, "-GF"},
    {Command::ProgramHexFile, true, "-ME", "-F"},
}};

const CommandLine &lineOf(Command command)
{
    return kCommandLines[static_cast<std::size_t>(command)];
}

constexpr bool inEnumOrder()
{
    for (std::size_t i = 0; i < kCommandLines.size(); ++i)
        if (static_cast<std::size_t>(kCommandLines[i].command) != i)
            return false;
    return true;
}
static_assert(inEnumOrder());

} // namespace

bool writesModule(Command command)
{
    return lineOf(command).writes;
}

QStringList argumentsFor(Command command, const QString &hexFile)
{
    const CommandLine &line = lineOf(command);
    QStringList words{QString::fromLatin1(kDeviceWord)};
    if (line.word)
        words.append(QString::fromLatin1(line.word));
    if (line.fileFlag)
        words.append(QString::fromLatin1(line.fileFlag) + hexFile);
    return words;
}

} // namespace programmer
