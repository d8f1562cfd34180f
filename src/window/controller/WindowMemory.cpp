#include "controller/WindowMemory.h"

#include "base/IniFile.h"
#include "controller/HistoryPage.h"
#include "report/ShopSettings.h"
#include "ui/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
constexpr char kGeometry[] = "window/geometry";
constexpr char kState[] = "window/state";
constexpr char kHistoryFilter[] = "window/historyFilter";
} // namespace

namespace windowmemory {

bool restore(HistoryPage &history, MainWindow *window)
{
    const IniFile settings(programSettingsFile());
    window->restoreState(settings.value(QLatin1StringView(kState)).toByteArray());
    history.filter().restore(settings.value(QLatin1StringView(kHistoryFilter)).toString());
    if (!window->restoreGeometry(settings.value(QLatin1StringView(kGeometry)).toByteArray()))
        return false;
    // A place kept on a screen that is gone is no place to open at.
    const QRect place = window->frameGeometry();
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(place))
            return true;
    return false;
}

void keep(const HistoryPage &history, const MainWindow *window)
{
    IniFile settings(programSettingsFile());
    const std::pair<const char *, QVariant> kept[] = {
        {kGeometry, window->saveGeometry()},
        {kState, window->saveState()},
        {kHistoryFilter, history.filter().serial},
    };
    // The file is written (and synced to the disk) only when something changed: a quit with
    // the window as it was opened waits for no disk.
    for (const auto &[key, value] : kept)
        if (settings.value(QLatin1StringView(key)) != value)
            settings.setValue(QLatin1StringView(key), value);
}

} // namespace windowmemory
