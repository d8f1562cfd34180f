#pragma once
// The program's place on the desktop: the Edit menu over the draft's undo steps, the desktop's
// standard shortcuts, the release notes window and the About box.
class Alerts;
class MainWindow;
class QUndoStack;
class QWidget;

namespace desktop {

// Registers the window's resources, gives the window's actions the desktop's standard keys and
// adds the Edit menu with Undo and Redo over the edits' stack.
void installActions(MainWindow &window, QUndoStack &edits);
// Shows the release notes in their own window, a child of the main window made when first asked for.
void displayReleaseNotes(QWidget &window);
void showAbout(Alerts &alerts);

} // namespace desktop
