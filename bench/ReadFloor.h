#pragma once
// The floor of a read in the window: the program's own window and device page form, without
// its controller, runs the simulator's read through its event loop as the program does, reads
// the dump, puts into the page's fields the values that differ and "Connected" into the message
// line, and paints. What the program does beyond that is its own cost.
#include "BenchSupport.h"
#include "FloorWindow.h"

class ReadFloor
{
public:
    explicit ReadFloor(QSize size) : floor_(size) {} // shown at the program window's size
    // The message cleared and painted (not timed), then the read's start until the page has
    // been painted with its result; nothing when the read gave no dump.
    std::optional<double> read();

private:
    FloorWindow floor_;
};
