#pragma once
// The floor of a Save in the window: the program's own window and device page form, without its
// controller, does what a Save cannot leave out and nothing else. It draws the action controls
// disabled under "Updating Device" before the pause (the pause itself is not done), keeps the
// two syncs a Save keeps, runs the simulator's write and then its read through the event loop
// (no refresh wait), and paints the read's values with the controls enabled and "Connected".
// What the program does beyond that is its own cost.
#include "BenchSupport.h"

#include <QSize>
#include <QString>
#include <memory>

// The two syncs a Save keeps before the programmer starts, alone, on files of the same sizes in
// the same folder: the history written anew with its data synced before the rename, and a line
// appended to the verification log and synced. The seconds they took.
std::optional<double> twoSyncsAlone(const QString &historyFile);

class SaveFloor
{
public:
    explicit SaveFloor(QSize size); // shown at the program window's size
    ~SaveFloor();
    // The window settled on "Connected" (not timed), then Save's start until the page has been
    // painted with the read-back; nothing when a run failed or the read gave no dump.
    std::optional<double> save(const QString &hexFile, const QString &historyFile);

private:
    struct Window;
    std::unique_ptr<Window> window_;
};
