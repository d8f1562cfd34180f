#include "programmer/ProgrammerSetting.h"

#include "base/IniFile.h"
#include "programmer/ProgrammerCommands.h"

#include <QStandardPaths>
#include <optional>

namespace programmer {

namespace {
const QString kPathKey = QStringLiteral("programmer/path");
// A time limit in seconds from the settings, in milliseconds; nullopt when it is not a number
// of seconds from 0 to a day.
std::optional<int> limitMs(const IniFile &settings, const QString &key)
{
    bool ok = false;
    const double seconds = settings.value(key).toDouble(&ok);
    if (!ok || seconds <= 0 || seconds >= 24 * 3600)
        return std::nullopt;
    return int(seconds * 1000);
}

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

RunTimeLimits runTimeLimits(int defaultReadMs, int defaultWriteMs)
{
    const IniFile settings(settingsFile());
    const QString readKey = QStringLiteral("programmer/readTimeLimitSeconds");
    const QString writeKey = QStringLiteral("programmer/writeTimeLimitSeconds");
    RunTimeLimits limits{limitMs(settings, readKey).value_or(defaultReadMs), defaultWriteMs, {}};
    if (const std::optional<int> write = limitMs(settings, writeKey)) {
        if (*write >= kWriteLimitFloorMs)
            limits.writeMs = *write;
        else
            limits.refused.append(QStringLiteral("%1 = %2 s in %3 is refused: a write is given at least %4 s, so that a "
                                                 "slow programmer is not cut part-way through the module; it is "
                                                 "given %5 s.")
                                      .arg(writeKey, settings.value(writeKey).toString(), settingsFile())
                                      .arg(kWriteLimitFloorMs / 1000)
                                      .arg(defaultWriteMs / 1000));
    }
    return limits;
}

} // namespace programmer
