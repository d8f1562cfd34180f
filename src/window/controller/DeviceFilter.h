#pragma once
// The history page's device list and the filter it sets: "All modules", then each module the
// history names (with its amplifier name), and the serial number the page's list is narrowed to.
#include "history/DeviceList.h"
#include "ui/Controls.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class FormPage;

class DeviceFilter
{
    Q_DECLARE_TR_FUNCTIONS(DeviceFilter)

public:
    explicit DeviceFilter(FormPage &page);

    // The form is built: the list's look, and the filter shown chosen.
    void bindForm();
    // The devices a walk of the file found. The choice waiting for Filter stays chosen while
    // its device is listed; with none, the device the list is narrowed to is shown chosen.
    void showDevices(const QList<DeviceEntry> &devices);
    // The filter kept from the last run: narrowed to and offered chosen until a walk of the
    // file lists every device.
    void restore(const QString &serial);
    // The serial number of the chosen item (empty: all devices), or nothing when none is chosen.
    std::optional<QString> chosen() const;

    // The serial number the list is narrowed to; empty: every record.
    QString serial;
    ComboBox cbDeviceID;
    const QStringList &items() const { return items_; }
    const QStringList &serials() const { return serials_; }

private:
    void fill(int chosen);

    QStringList items_;   // all devices, then each serial number (and amplifier name)
    QStringList serials_; // the serial number of each item; empty for all devices
};
