#pragma once
// Help > Save Support Bundle…: asks the programmer for its version, shows what the bundle holds
// for the module at hand (or another the files know), and writes it where the technician says.
#include <QObject>
#include <QString>

class HalvorixAppDelegate;
class MainWindow;

namespace programmer {
class VersionQuery;
}

class BundleActions : public QObject
{
    Q_OBJECT
public:
    // Adds the menu item; a child of the controller.
    BundleActions(HalvorixAppDelegate &app, MainWindow *window);

    // The menu item: the version query first (unless a run is in progress), then the list.
    void start();

private:
    void showList(const QString &programmerVersion);

    HalvorixAppDelegate &app_;
    MainWindow *window_;
    programmer::VersionQuery *query_ = nullptr;
};
