#pragma once
// Help > Save Support Bundle…: asks the programmer for its version, shows what the bundle holds
// for the module at hand (or another the files know), and writes it where the technician says.
#include <QObject>
#include <QString>
#include <functional>

class MainWindow;
struct PageContext;

namespace programmer {
class VersionQuery;
}

class BundleActions : public QObject
{
    Q_OBJECT
public:
    // Adds the menu item; howToChoose ends the version query's sentence when no programmer answers.
    BundleActions(PageContext &context, std::function<QString()> howToChoose, QObject *parent);

    // The menu item: the version query first (unless a run is in progress), then the list.
    void start();

private:
    void showList(const QString &programmerVersion);

    PageContext &context_;
    std::function<QString()> howToChoose_;
    MainWindow *window_;
    programmer::VersionQuery *query_ = nullptr;
};
