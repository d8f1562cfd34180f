#pragma once
// What the read's and the save's floors share: the program's own window and device page form,
// without its controller, shown at the program window's size; and the simulator run through the
// event loop as the program runs it (output merged, read as it comes).
#include "eeprom/EepromImage.h"
#include "ui/MainWindow.h"
#include "ui_DevicePage.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
namespace named {
struct NamedValue;
}

struct FloorWindow {
    explicit FloorWindow(QSize size);
    // Puts the image's values into the fields that show another, as the program does.
    void fill(const EepromImage &image);

    MainWindow window;
    Ui::DeviceForm form;
    std::vector<std::pair<QLineEdit *, const named::NamedValue *>> fields;
};

// The simulator's whole output, or nothing when it did not end.
std::optional<QString> runThroughLoop(const QStringList &arguments);
