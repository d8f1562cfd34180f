#pragma once
// Menu entries enabled only when they can work: those that act on a module only once one has
// been read (and, for those a button also offers, only while that button is enabled).
#include <QObject>

class DevicePage;
struct PageContext;

class ActionStates : public QObject
{
    Q_OBJECT
public:
    // After the menus are complete (the Backups and EEPROM entries installed).
    // The buttons are the device page's.
    ActionStates(PageContext &context, DevicePage &device, QObject *parent);

    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PageContext &context_;
    DevicePage &device_;
};
