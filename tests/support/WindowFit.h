#pragma once
// Checks of the main window at a given size: nothing overlaps, every button can be reached.
#include "support/AppHarness.h"

#include <QSize>
#include <QStringList>

// Before the application exists: the offscreen platform's one screen, of this size in pixels
// and without window frames, and the scale the window is drawn at.
void useScreen(QSize pixels, const QByteArray &scale = "1");

// Lays out what is pending, as the event loop would before painting.
void settleLayouts();

// What is wrong with the window as it is laid out now, one line per fault: sibling widgets of
// one layout that overlap, a shown label narrower than its text, a button outside the window
// (one inside the device page's scroll area counts when the area can scroll to it), a named
// widget its parent cuts off, the device page scrolling sideways, the window outside the
// screen's free area, a table's cell or a chart's text cut to "…".
QStringList windowFaults(MainWindow *window);

// The history page of one amplifier with a year of services, filtered to its serial, its
// newest record chosen; the Story tab shown when story is set.
bool showOneAmplifiersHistory(AppHarness &h, bool story);
