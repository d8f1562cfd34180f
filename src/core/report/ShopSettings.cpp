/*
 * Loads and saves the three shop details under fixed keys, in a settings file whose path the
 * caller may replace.
 */
#include "report/ShopSettings.h"

#include "base/IniFile.h"

#include <QStandardPaths>

namespace {

// Reading and writing share these keys; renaming one leaves details already saved under the old
// key unread.
constexpr char kName[] = "report/shopName";
constexpr char kAddress[] = "report/shopAddress";
constexpr char kTechnician[] = "report/technician";

} // namespace

QString programSettingsFile()
{
    // The generic location contains no application name, so programs with different names get the
    // same path.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Halvorix/Halvorix.conf");
}

ShopDetails readShopDetails(const QString &settingsFile)
{
    const IniFile settings(settingsFile);
    return {settings.value(QLatin1StringView(kName)).toString(), settings.value(QLatin1StringView(kAddress)).toString(),
            settings.value(QLatin1StringView(kTechnician)).toString()};
}

bool writeShopDetails(const ShopDetails &shop, const QString &settingsFile)
{
    IniFile settings(settingsFile);
    settings.setValue(QLatin1StringView(kName), shop.name);
    settings.setValue(QLatin1StringView(kAddress), shop.address);
    settings.setValue(QLatin1StringView(kTechnician), shop.technician);
    return settings.sync();
}
