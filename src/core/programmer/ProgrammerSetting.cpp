/*
 * Finds which programmer to run by taking the first non-empty of simulator, environment, setting
 * and installed path, and reads or writes the setting in one ini file. Paths are not checked here.
 */
#include "programmer/ProgrammerSetting.h"

#include "base/IniFile.h"
#include "programmer/ProgrammerCommands.h"

#include <QStandardPaths>

namespace programmer {

namespace {
const QString kPathKey = QStringLiteral("programmer/path");
} // namespace

QString settingsFile()
{
    // The generic location does not depend on the application's name, so programs with different
    // names open the same file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Halvorix/Halvorix.conf");
}

QString chosenProgrammer()
{
    return IniFile(settingsFile()).value(kPathKey).toString();
}

bool storeChosenProgrammer(const QString &path)
{
    IniFile settings(settingsFile());
    if (path.isEmpty())
        settings.remove(kPathKey);
    else
        settings.setValue(kPathKey, path);
    return settings.sync();
}

ProgrammerChoice programmerChoice(const QString &chosen, const QString &simulator)
{
    if (!simulator.isEmpty())
        return {simulator, ProgrammerSource::Simulator};
    // A variable set to nothing counts as unset.
    const QString overridden = qEnvironmentVariable("HALVORIX_PK2CMD");
    if (!overridden.isEmpty())
        return {overridden, ProgrammerSource::Environment};
    if (!chosen.isEmpty())
        return {chosen, ProgrammerSource::Setting};
    return {QString::fromLatin1(kInstalledProgrammer), ProgrammerSource::Installed};
}

} // namespace programmer
