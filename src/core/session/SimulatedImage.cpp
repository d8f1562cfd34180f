#include "session/SimulatedImage.h"

#include "base/TextFile.h"
#include "session/Backups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace simulatedimage {

QString defaultStatePath()
{
    const QString set = qEnvironmentVariable("PK2CMD_SIM_STATE");
    return set.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/state/halvorix-sim/module.hex") : set;
}

QString statePathFor(const QString &name)
{
    // Once an image runs, PK2CMD_SIM_STATE names a state in images/: the next image goes beside it.
    const QDir folder = QFileInfo(defaultStatePath()).absoluteDir();
    const QString images = folder.dirName() == QLatin1String("images") ? folder.path() : folder.filePath(QStringLiteral("images"));
    return images + u'/' + name + QStringLiteral(".state");
}

QByteArray stateText(const EepromImage &image)
{
    QByteArray text;
    for (int cell = 0; cell < 0x80; ++cell) {
        text += QByteArray::number(image[cell], 16).rightJustified(2, '0').toUpper();
        text += cell % 8 == 7 ? '\n' : ' ';
    }
    return text;
}

} // namespace simulatedimage

SimulatedImage startSimulatorOnImage(const EepromImage &image, const QString &name)
{
    SimulatedImage started{simulatedimage::statePathFor(name), {}};
    QString error;
    if (!QDir().mkpath(QFileInfo(started.statePath).absolutePath())
        || !writeFileAtomically(started.statePath, simulatedimage::stateText(image), &error)) {
        started.fault = QStringLiteral("The simulated module's state %1 cannot be written: %2")
                            .arg(started.statePath, error.isEmpty() ? QStringLiteral("its folder cannot be made") : error);
        return started;
    }
    qputenv("PK2CMD_SIM_STATE", QFile::encodeName(started.statePath));
    return started;
}

SimulatedImage startSimulatorOnImage(const QString &imageFile)
{
    const BackupRead read = readImageFile(imageFile);
    if (!read.image)
        return {{}, read.fault};
    return startSimulatorOnImage(*read.image, QFileInfo(imageFile).completeBaseName());
}
