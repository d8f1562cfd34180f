#pragma once
// What the shell hands each page it makes: the module session and the settings draft the pages
// observe and act on, the alerts, the restricted editor's limits, the window and its page stack,
// the window's log, and the switch of the action controls. The pages reach no other page
// through it; the shell wires their signals.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class Alerts;
class MainWindow;
class ModuleSession;
class SettingsDraft;
class TabView;
struct Restrictions;

// Whether the device and history pages' action controls take input: off while a write or the
// history's listing is under way, on once it is over. Unset until the first run.
class ActionSwitch : public QObject
{
    Q_OBJECT
public:
    void enable(bool on)
    {
        enabled_ = on;
        emit switched(on);
    }
    std::optional<bool> enabled() const { return enabled_; }

signals:
    void switched(bool on);

private:
    std::optional<bool> enabled_;
};

struct PageContext
{
    ModuleSession &session;
    SettingsDraft &draft;
    Alerts &alerts;
    const Restrictions &restrictions; // the shell's, as set now
    MainWindow &window;
    TabView &pages; // the start, device and history pages
    ActionSwitch &actions;
    std::function<void(const QString &)> log; // the system log, the diagnostic view and the programmer log

    static constexpr int kDevicePage = 0;
    static constexpr int kStartPage = 1;
    static constexpr int kHistoryPage = 2;
};
