#include "programmer/Simulator.h"

#include <QFile>
#include <QFileInfo>

namespace programmer {

QString simulatorBeside(const QString &programDir)
{
    for (const QString &candidate : {programDir + QStringLiteral("/halvorix-pk2cmd-sim"),
                                     programDir + QStringLiteral("/tools/pk2cmd-sim/pk2cmd-sim")}) {
        const QFileInfo file(candidate);
        // isFile() is needed because a directory can also carry the execute permission.
        if (file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
    }
    return {};
}

std::optional<QString> useSimulatorBeside(const QString &programDir)
{
    if (!qEnvironmentVariableIsEmpty("HALVORIX_PK2CMD"))
        return std::nullopt;
    const QString simulator = simulatorBeside(programDir);
    if (simulator.isEmpty())
        return QStringLiteral("--simulate: no simulator beside the program (looked for %1/halvorix-pk2cmd-sim and "
                              "%1/tools/pk2cmd-sim/pk2cmd-sim)")
            .arg(programDir);
    qputenv("HALVORIX_PK2CMD", QFile::encodeName(simulator));
    return std::nullopt;
}

bool isSimulator(const QString &path)
{
    // Both the installed and the build-tree name end this way; folder names are ignored.
    return QFileInfo(path).fileName().endsWith(QLatin1String("pk2cmd-sim"));
}

std::optional<QString> imageNeedsSimulator(const QString &programmer)
{
    if (isSimulator(programmer))
        return std::nullopt;
    return QStringLiteral("--image: a module image runs on the simulated module, but the programmer is %1 "
                          "(HALVORIX_PK2CMD names it)")
        .arg(programmer);
}

} // namespace programmer
