#pragma once
// Finds and loads one of the program's plugins (the chart, the printing, the archive): in the
// installed plugin folder relative to the program, beside the program, or one folder up (the
// tests' and benchmarks' programs in the build folder). The library stays loaded for the rest of the process.
#include <QPluginLoader>
#include <QString>

// The plugin's instance, or null with the reason in `error`.
QObject *loadProgramPlugin(QPluginLoader &loader, const QString &fileName, QString *error);
