// Operations whose subsystems are still being built: each keeps the least that lets the
// program run, and is removed from here when its real definition lands.
#include "app/DataStore.h"
#include "app/HalvorixAppDelegate.h"

QString HalvorixAppDelegate::applicationFilesDirectory() const { return {}; }
bool HalvorixAppDelegate::managedObjectModel() { return true; }
DataStore *HalvorixAppDelegate::persistentStoreCoordinator() { return store_.get(); }
DataStore *HalvorixAppDelegate::managedObjectContext() { return store_.get(); }
QUndoStack *HalvorixAppDelegate::windowWillReturnUndoManager(QObject *) { return nullptr; }
void HalvorixAppDelegate::saveAction(QObject *) {}
HalvorixAppDelegate::TerminateReply HalvorixAppDelegate::applicationShouldTerminate() { return TerminateReply::Now; }
void HalvorixAppDelegate::displayReleaseNotes(QObject *) {}
void HalvorixAppDelegate::showAbout(QObject *) {}



