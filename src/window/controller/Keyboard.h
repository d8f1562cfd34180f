#pragma once
// Keyboard and layout: the tab order in the order the page reads, Undo and Redo passed from the
// fields to the Edit menu, Esc and Alt+Left, and the Connect button's Enter.
class FormPage;
class HistoryPage;
class MainWindow;
class ModuleSession;

namespace keyboard {

// Joins the controls built so far; each page built later joins when it is built.
void install(MainWindow &window, ModuleSession &session, FormPage &devicePage, HistoryPage &history);

} // namespace keyboard
