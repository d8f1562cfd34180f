#pragma once
// Finds and loads the chart plugin (halvorix_chart): beside the program, one folder up (the
// tests' and benchmarks' programs in the build folder) and in the installed plugin folder
// relative to the program. The library stays loaded for the rest of the process.
#include "history/StoryChartInterface.h"

#include <QPluginLoader>
#include <QString>

// The plugin's factory, or null with the reason in `error`.
StoryChartFactory *loadStoryChartFactory(QPluginLoader &loader, QString *error);
