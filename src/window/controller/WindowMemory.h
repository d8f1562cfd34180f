#pragma once
// What the window keeps between starts, in the program's settings file: its place and size,
// whether the programmer output pane is open (the window's dock state) and the device the
// history list is narrowed to.
class HistoryPage;
class MainWindow;

namespace windowmemory {

// At start-up: true when a kept place was restored (and lies on a screen); otherwise the
// caller fits the window to the screen.
bool restore(HistoryPage &history, MainWindow *window);
// When the program quits.
void keep(const HistoryPage &history, const MainWindow *window);

} // namespace windowmemory
