#include "ProgrammerChoice.h"

#include "programmer/ProgrammerSetting.h"
#include "programmer/Simulator.h"
#include "session/SimulatedImage.h"

#include <QCoreApplication>

QString toolHowToChoose()
{
    return QStringLiteral("set HALVORIX_PK2CMD to its path; to try the tool without one, add --simulate "
                          "(the simulated module)");
}

std::optional<Failure> chooseProgrammer(ModuleSession &session, bool simulate, const QString &image)
{
    if (simulate) {
        if (const std::optional<QString> problem = programmer::useSimulatorBeside(QCoreApplication::applicationDirPath()))
            return Failure{ExitProgrammer, QStringLiteral("halvorix-cli: %1").arg(*problem)};
    }
    session.programmerPick().chosen = programmer::chosenProgrammer();
    if (image.isEmpty())
        return std::nullopt;
    if (const std::optional<QString> problem = programmer::imageNeedsSimulator(session.programmerPick().path()))
        return Failure{ExitProgrammer, QStringLiteral("halvorix-cli: %1").arg(*problem)};
    if (const SimulatedImage started = startSimulatorOnImage(image); !started.ok())
        return Failure{ExitFile, started.fault};
    return std::nullopt;
}
