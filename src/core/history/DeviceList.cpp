#include "history/DeviceList.h"

#include "history/HistoryRecord.h"

#include <algorithm>

bool isDeviceSerial(QStringView field)
{
    return !field.isEmpty() && field.size() <= 10
           && std::all_of(field.begin(), field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void DeviceList::add(const QList<QStringView> &fields)
{
    if (fields.size() <= FieldSerial || !isDeviceSerial(fields[FieldSerial]))
        return;
    add(fields[FieldSerial].toString(),
        fields.size() > FieldAmpName ? std::optional(fields[FieldAmpName].toString()) : std::nullopt);
}

bool DeviceList::add(const QString &serial, const std::optional<QString> &name)
{
    auto at = m_index.constFind(serial);
    if (at == m_index.cend()) {
        if (m_devices.size() >= kMaxListedDevices) {
            m_full = true;
            return false;
        }
        at = m_index.insert(serial, m_devices.size());
        m_devices.append(Known{DeviceEntry{serial, {}}, false});
    }
    Known &known = m_devices[*at];
    // The name lookup takes field 3 of the newest record that has one, even an empty one.
    if (!known.named && name) {
        known.entry.ampName = name->left(kMaxDeviceNameLength);
        known.named = true;
    }
    return true;
}

QList<DeviceEntry> DeviceList::devices(const QString &first) const
{
    QList<DeviceEntry> out;
    out.reserve(m_devices.size());
    const auto firstAt = m_index.constFind(first);
    if (firstAt != m_index.cend())
        out.append(m_devices[*firstAt].entry);
    for (const Known &known : m_devices) {
        if (known.entry.serial != first)
            out.append(known.entry);
    }
    return out;
}
