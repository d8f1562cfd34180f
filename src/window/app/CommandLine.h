#pragma once
// The program's own command line: --help, --version, --simulate and --image.
#include <QString>
#include <QStringList>
#include <optional>

struct CommandLine
{
    bool simulate = false;        // --simulate: run on the simulator beside the program
    QString image;                // --image: with --simulate, the simulated module starts from this file
    std::optional<int> exitCode;  // set when the program ends here with this status
    QString text;                 // what to print before ending: usage, version or the error
    bool textIsError = false;     // print text on standard error rather than standard output
};

// Reads the arguments (the program's name first). Options Qt's application object takes
// (-platform, -style, ...) are accepted and left to it.
CommandLine parseCommandLine(const QStringList &arguments);

// For main(), before the application object exists: parses argv and, when the program ends
// here, prints what it has to say, so --help and --version need no display.
CommandLine readCommandLine(int argc, char *argv[]);

// --simulate: unless HALVORIX_PK2CMD already names a programmer, points it at the simulator
// beside the program, started from the image file when one is given. False (with the reason on
// standard error) when there is none, or the image cannot be used.
bool useSimulatorBeside(const QString &programDir, const QString &image = {});
