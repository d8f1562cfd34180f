#include "controller/DeviceFilter.h"

#include <QComboBox>

DeviceFilter::DeviceFilter(FormPage &page) : cbDeviceID(page, "cbDeviceID") {}

void DeviceFilter::bindForm()
{
    QComboBox *combo = cbDeviceID.comboBox();
    combo->setPlaceholderText(tr("Choose a module"));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(24);
    fill(serial.isEmpty() ? -1 : int(serials_.indexOf(serial)));
}

void DeviceFilter::showDevices(const QList<DeviceEntry> &devices)
{
    // A list not built yet has no choice.
    const int chosen = cbDeviceID.isBuilt() ? cbDeviceID.indexOfSelectedItem() : -1;
    const QString chosenSerial = chosen >= 0 ? serials_.value(chosen) : serial;
    items_ = {tr("All modules")};
    serials_ = {QString()};
    for (const DeviceEntry &device : devices) {
        items_.append(device.ampName.isEmpty() ? device.serial : device.serial + QStringLiteral(" - ") + device.ampName);
        serials_.append(device.serial);
    }
    if (cbDeviceID.isBuilt())
        fill(chosen >= 0 || !serial.isEmpty() ? int(serials_.indexOf(chosenSerial)) : -1);
}

void DeviceFilter::restore(const QString &kept)
{
    serial = kept;
    showDevices(kept.isEmpty() ? QList<DeviceEntry>{} : QList<DeviceEntry>{{kept, QString()}});
}

std::optional<QString> DeviceFilter::chosen() const
{
    const int index = cbDeviceID.indexOfSelectedItem();
    return index < 0 ? std::nullopt : std::optional<QString>(serials_.value(index));
}

void DeviceFilter::fill(int chosen)
{
    QComboBox *combo = cbDeviceID.comboBox();
    combo->clear();
    combo->addItems(items_);
    cbDeviceID.selectItemAtIndex(chosen);
}
