#include "history/ChartLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

StoryChartFactory *loadStoryChartFactory(QPluginLoader &loader, QString *error)
{
    const QString here = QCoreApplication::applicationDirPath();
    const QString folders[] = {here + QStringLiteral("/" HALVORIX_CHART_PLUGIN_FROM_BIN), here, here + QStringLiteral("/..")};
    QString reason = QCoreApplication::translate("ChartLoader", "halvorix_chart was not found beside the program.");
    for (const QString &folder : folders) {
        const QString path = QDir(folder).absoluteFilePath(QStringLiteral("halvorix_chart.so"));
        if (!QFileInfo::exists(path))
            continue;
        loader.setFileName(path);
        if (auto *factory = qobject_cast<StoryChartFactory *>(loader.instance()))
            return factory;
        reason = loader.errorString();
    }
    if (error)
        *error = reason;
    return nullptr;
}
