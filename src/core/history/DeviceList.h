#pragma once
// The devices a history holds: each serial number once, newest first, with its newest
// amplifier name, for the history page's device filter.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

inline constexpr int kMaxListedDevices = 2000;        // further serial numbers are not listed
inline constexpr qsizetype kMaxDeviceNameLength = 80; // a longer name is kept cut

struct DeviceEntry {
    QString serial;
    QString ampName; // empty when no record of it holds a name field
    bool operator==(const DeviceEntry &) const = default;
};

// A serial number the device list takes: 1 to 10 digits (a damaged line's field 1 is not one).
bool isDeviceSerial(QStringView field);

class DeviceList
{
public:
    // Takes one record's fields, newer records first.
    void add(const QList<QStringView> &fields);
    // Takes one record's serial number (a device serial) and its name field when it has one;
    // false when the device is not listed (the list is full).
    bool add(const QString &serial, const std::optional<QString> &name);
    // The devices in the order first met, `first` moved to the front when it is among them.
    QList<DeviceEntry> devices(const QString &first = {}) const;
    bool full() const { return m_full; } // more serial numbers than kMaxListedDevices were met

private:
    struct Known {
        DeviceEntry entry;
        bool named = false;
    };
    QList<Known> m_devices;
    QHash<QString, qsizetype> m_index;
    bool m_full = false;
};
