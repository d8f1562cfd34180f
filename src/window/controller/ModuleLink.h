#pragma once
// The start page and the programmer link: Connect (the read toggle), Read, Disconnect, the
// programmer's own commands from the Module menu, and what the window shows of each run's end.
#include "session/ModuleSession.h"
#include "ui/Controls.h"

#include <QObject>

class HalvorixAppDelegate;
class MainWindow;

class ModuleLink : public QObject
{
    Q_OBJECT
public:
    ModuleLink(HalvorixAppDelegate &app, MainWindow *window);
    ~ModuleLink() override;

    Button sleuthButton; // Connect; Stop while a read runs

    void doConnect(QObject *sender);
    void doDisconnect(QObject *sender);
    void sleuth(QObject *sender);
    void after67(QObject *sender);
    void sleuth2(QObject *sender);
    // The menu's Program from Hex File: a file chooser (the presenter's, starting in the folder
    // last chosen from, kept in the program settings), then programFromHexFile. Cancel does nothing.
    void programFromChosenHexFile();
    QString lastHexFolder() const;
    // Writes an Intel HEX file of the module (read strictly) through the checked write path:
    // checked, shown old -> new and asked, recorded, kept, programmed, read back and verified.
    bool programFromHexFile(const QString &path);
    // Back to the start page without asking (the module gave no data).
    void disconnectModule();

signals:
    void runFinished();

private:
    void showRunEnd(const RunEnd &end);
    void showConnected(bool anotherModule);

    HalvorixAppDelegate &app_;
};
