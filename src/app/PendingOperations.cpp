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

bool HalvorixAppDelegate::load2array(const QString &) { return false; }
QString HalvorixAppDelegate::load2string(int) const { return {}; }

void HalvorixAppDelegate::loadFields(int) {}
void HalvorixAppDelegate::doSave(QObject *) {}
void HalvorixAppDelegate::loadTubeRange() {}
void HalvorixAppDelegate::doTubeType1(QObject *) {}
void HalvorixAppDelegate::doTubeType2(QObject *) {}
void HalvorixAppDelegate::doTubeType3(QObject *) {}
void HalvorixAppDelegate::doTubeType4(QObject *) {}
void HalvorixAppDelegate::enableActions(bool) {}
void HalvorixAppDelegate::setUnEditBCAP(int) {}
void HalvorixAppDelegate::setEditBCAP() {}
void HalvorixAppDelegate::setUnEditBCI(int) {}
void HalvorixAppDelegate::setEditBCI() {}
void HalvorixAppDelegate::doIndBCAP(QObject *) {}
void HalvorixAppDelegate::doIndBCI(QObject *) {}
void HalvorixAppDelegate::doEditFC(QObject *) {}
void HalvorixAppDelegate::doEditAmpName(QObject *) {}
void HalvorixAppDelegate::doSaveAmpName(QObject *) {}
void HalvorixAppDelegate::doResetTSH(QObject *) {}
void HalvorixAppDelegate::doResetDWA(QObject *) {}
void HalvorixAppDelegate::doResetF1(QObject *) {}
void HalvorixAppDelegate::doResetF2(QObject *) {}
void HalvorixAppDelegate::doResetF3(QObject *) {}
void HalvorixAppDelegate::doResetF4(QObject *) {}

QString HalvorixAppDelegate::load2Record(int) const { return {}; }
void HalvorixAppDelegate::loadFromRecord(int) {}
void HalvorixAppDelegate::doHistory(QObject *) {}
void HalvorixAppDelegate::doBack(QObject *) {}
void HalvorixAppDelegate::doRefresh2(QObject *) {}
void HalvorixAppDelegate::doFilter(QObject *) {}
void HalvorixAppDelegate::doRestore(QObject *) {}
int HalvorixAppDelegate::numberOfRowsInTableView() const { return int(aBuffer.size()); }
QString HalvorixAppDelegate::tableViewObjectValue(int row) const { return aBuffer.value(row); }
int HalvorixAppDelegate::numberOfItemsInComboBox() const { return int(mycArray.size()); }
QString HalvorixAppDelegate::comboBoxObjectValue(int index) const { return mycArray.value(index); }
