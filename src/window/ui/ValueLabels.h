#pragma once
// Names the device page's value fields from the core's value table: each field's label,
// its unit beside it and its accessible name, so the page reads as the history, the export,
// the EEPROM view and the change lists do. The counters show a text that names them
// ("Total Service Hours: 1234"); their unit and meaning are in their tooltips.
class QString;
class QWidget;

namespace Ui {
class DeviceForm;
}

// `form` is the widget the form was set up in: the table names its controls.
void applyValueLabels(Ui::DeviceForm &ui, QWidget *form);

// The text a counter's field shows for a value: "Total Service Hours: 1234", "T1: 0".
// recordField is the counter's history-record field (FieldTotalHours … FieldFaultCount1 + 3).
QString counterText(int recordField, int value);
