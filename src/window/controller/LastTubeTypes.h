#pragma once
// The tube types of the module's last write, offered after a read by one button beside the
// tube types ("Use EL34 ×4 as last written"): the lists still start at no type, one click
// fills them. The types come from the log each Save keeps (session/TubeTypeLog.h).
#include "session/TubeTypeLog.h"

#include <QObject>
#include <optional>

class DevicePage;
class QPushButton;
struct PageContext;

class LastTubeTypes : public QObject
{
    Q_OBJECT
public:
    // The button is on the device page, beside its tube types.
    LastTubeTypes(PageContext &context, DevicePage &device, QObject *parent);

    // Shows the button for the module read, or hides it when its last write logged no types
    // or the draft already holds them.
    void offer();
    // Puts the logged types into the draft, as if each had been chosen: one undo step.
    void use();
    QPushButton *button() const; // builds the device page

private:
    void install();
    // The module's logged types, looked up again after a read (a write's read-back included).
    void lookUp();

    PageContext &context_;
    DevicePage &device_;
    QPushButton *button_ = nullptr;
    std::optional<TubeTypes> logged_;
};
