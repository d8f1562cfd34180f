#pragma once
// The shop's details on every service report, entered once and kept in the program's settings
// file (~/.config/Halvorix/Halvorix.conf, group [report]), which the window and the report
// program both read.
#include "report/ServiceReport.h"

#include <QString>

// The program's settings file.
QString programSettingsFile();

ShopDetails readShopDetails(const QString &settingsFile = programSettingsFile());
// False when the settings file could not be written.
bool writeShopDetails(const ShopDetails &shop, const QString &settingsFile = programSettingsFile());
