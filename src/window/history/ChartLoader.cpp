#include "history/ChartLoader.h"

#include "base/ProgramPlugin.h"

#include <QCoreApplication>

StoryChartFactory *loadStoryChartFactory(QPluginLoader &loader, QString *error)
{
    QString reason;
    if (QObject *instance = loadProgramPlugin(loader, QStringLiteral("halvorix_chart.so"), &reason)) {
        if (auto *factory = qobject_cast<StoryChartFactory *>(instance))
            return factory;
        reason = QCoreApplication::translate("ChartLoader", "halvorix_chart.so is not the chart plugin.");
    }
    if (error)
        *error = reason;
    return nullptr;
}
