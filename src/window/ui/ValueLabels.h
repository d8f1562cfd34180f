#pragma once
// Names the device page's value fields from the core's value table: each field's label,
// its unit beside it and its accessible name, so the page reads as the history, the export,
// the EEPROM view and the change lists do.
namespace Ui {
class DeviceForm;
}

void applyValueLabels(Ui::DeviceForm &ui);
