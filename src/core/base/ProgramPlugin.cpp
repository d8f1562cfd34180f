#include "base/ProgramPlugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QObject *loadProgramPlugin(QPluginLoader &loader, const QString &fileName, QString *error)
{
    const QString here = QCoreApplication::applicationDirPath();
    const QString folders[] = {here + QStringLiteral("/" HALVORIX_PLUGIN_DIR_FROM_BIN), here, here + QStringLiteral("/..")};
    QString reason = QCoreApplication::translate("ProgramPlugin", "%1 was not found beside the program.").arg(fileName);
    for (const QString &folder : folders) {
        const QString path = QDir(folder).absoluteFilePath(fileName);
        if (!QFileInfo::exists(path))
            continue;
        loader.setFileName(path);
        if (QObject *instance = loader.instance())
            return instance;
        reason = loader.errorString();
    }
    if (error)
        *error = reason;
    return nullptr;
}
