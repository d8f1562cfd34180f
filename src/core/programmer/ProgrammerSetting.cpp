#include "programmer/ProgrammerSetting.h"

#include "programmer/ProgrammerCommands.h"

#include <QSettings>
#include <QStandardPaths>

namespace programmer {

namespace {
const QString kPathKey = QStringLiteral("programmer/path");
} // namespace

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Halvorix/Halvorix.conf");
}

QString chosenProgrammer()
{
    return QSettings(settingsFile(), QSettings::IniFormat).value(kPathKey).toString();
}

bool storeChosenProgrammer(const QString &path)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    if (path.isEmpty())
        settings.remove(kPathKey);
    else
        settings.setValue(kPathKey, path);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

ProgrammerChoice programmerChoice(const QString &chosen, const QString &simulator)
{
    if (!simulator.isEmpty())
        return {simulator, ProgrammerSource::Simulator};
    const QString overridden = qEnvironmentVariable("HALVORIX_PK2CMD");
    if (!overridden.isEmpty())
        return {overridden, ProgrammerSource::Environment};
    if (!chosen.isEmpty())
        return {chosen, ProgrammerSource::Setting};
    return {QString::fromLatin1(kInstalledProgrammer), ProgrammerSource::Installed};
}

} // namespace programmer
