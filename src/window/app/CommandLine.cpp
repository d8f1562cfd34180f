#include "app/CommandLine.h"

#include "programmer/Simulator.h"
#include "session/SimulatedImage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

// Options that QGuiApplication and QApplication take out of the arguments themselves. They
// are parsed here only so that they are not refused as unknown, and are not listed in --help.
QList<QCommandLineOption> qtApplicationOptions()
{
    QList<QCommandLineOption> options;
    // These must be declared as taking a value: otherwise the second word of "-platform offscreen"
    // would count as a stray argument and be refused.
    const char *const withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                     "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                     "style", "stylesheet", "display", "geometry"};
    const char *const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    for (const char *name : withValue)
        options.append(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char *name : flags)
        options.append(QCommandLineOption(QString::fromLatin1(name)));
    for (QCommandLineOption &option : options)
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    return options;
}

void print(const QString &text, bool toStderr)
{
    // Encoded for the terminal's locale, the reverse of how readCommandLine decodes argv.
    std::FILE *stream = toStderr ? stderr : stdout;
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform offscreen), not clusters of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine",
        "Reads, checks and programs the halvorix module through the programmer pk2cmd\n"
        "(/usr/bin/pk2cmd, or the executable HALVORIX_PK2CMD names)."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("CommandLine", "Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QCoreApplication::translate("CommandLine", "Show the version and exit."));
    const QCommandLineOption simulate(
        QStringLiteral("simulate"),
        QCoreApplication::translate("CommandLine",
                                    "Run on the simulated module (halvorix-pk2cmd-sim beside the program) "
                                    "unless HALVORIX_PK2CMD names a programmer."));
    const QCommandLineOption image(
        QStringLiteral("image"),
        QCoreApplication::translate("CommandLine",
                                    "With --simulate: the simulated module starts from this backup or Intel HEX file "
                                    "of the module, in a state of its own (the default simulated module is left alone)."),
        QStringLiteral("file"));
    parser.addOptions({help, version, simulate, image});
    parser.addOptions(qtApplicationOptions());

    CommandLine result;
    const auto usageError = [&](const QString &message) {
        result.exitCode = 2;
        result.textIsError = true;
        result.text = QStringLiteral("halvorix: %1\n\n%2").arg(message, parser.helpText());
    };
    if (!parser.parse(arguments)) {
        usageError(parser.errorText());
    } else if (!parser.positionalArguments().isEmpty()) {
        usageError(QCoreApplication::translate("CommandLine", "unexpected argument '%1'.")
                       .arg(parser.positionalArguments().constFirst()));
    } else if (parser.isSet(help)) {
        result.exitCode = 0;
        result.text = parser.helpText();
    } else if (parser.isSet(version)) {
        result.exitCode = 0;
        result.text = QStringLiteral("halvorix %1\n").arg(QStringLiteral(HALVORIX_VERSION));
    }
    result.simulate = parser.isSet(simulate);
    result.image = parser.value(image);
    if (!result.exitCode && parser.isSet(image) && !result.simulate)
        usageError(QCoreApplication::translate("CommandLine", "--image is only for the simulated module: add --simulate."));
    return result;
}

CommandLine readCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    // The program's name stays in the list, because the parser skips the first entry.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    CommandLine result = parseCommandLine(arguments);
    if (!result.exitCode)
        return result;
    // The usage line takes the program's name from the application object; a core one needs
    // no display.
    QCoreApplication core(argc, argv);
    // Same list as before, so the outcome is the same; only the usage line in the text can differ.
    result = parseCommandLine(arguments);
    print(result.text, result.textIsError);
    return result;
}

bool useSimulatorBeside(const QString &programDir, const QString &image)
{
    std::optional<QString> problem = programmer::useSimulatorBeside(programDir);
    if (!problem && !image.isEmpty()) {
        // HALVORIX_PK2CMD names the programmer now: the simulator, or one named before.
        problem = programmer::imageNeedsSimulator(qEnvironmentVariable("HALVORIX_PK2CMD"));
        if (const SimulatedImage started = problem ? SimulatedImage{} : startSimulatorOnImage(image); !started.ok())
            problem = started.fault;
    }
    if (problem)
        print(QStringLiteral("halvorix: %1\n").arg(*problem), true);
    return !problem;
}
