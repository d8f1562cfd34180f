#pragma once
// The start page and the programmer link: Connect (the read toggle), Read, Disconnect, the
// programmer's own commands from the Module menu, and what the window shows of each run's end.
#include "controller/PageContext.h"
#include "session/ModuleSession.h"
#include "ui/Controls.h"

#include <QObject>

class UnsentEdits;
class WriteSteps;

class ModuleLink : public QObject
{
    Q_OBJECT
public:
    // Unsent edits are asked about before a read replaces them; a run a write stopped on its way
    // leaves the write's state.
    ModuleLink(PageContext &context, UnsentEdits &edits, const WriteSteps &writes);
    ~ModuleLink() override;

    Button sleuthButton; // Connect; Stop while a read runs

    void doConnect(QObject *sender);
    void doDisconnect(QObject *sender);
    void sleuth(QObject *sender);
    void after67(QObject *sender);
    void sleuth2(QObject *sender);
    // The menu's Program from Hex File: a file chooser (the presenter's, starting in the folder
    // last chosen from, kept in the program settings), then hexFileChosen. Cancel does nothing.
    void programFromChosenHexFile();
    QString lastHexFolder() const;
    // Back to the start page without asking (the module gave no data).
    void disconnectModule();

signals:
    // A read's module is shown: the device page, the history, the marks show it.
    void moduleShown();
    // The module is put away: the pages show none.
    void moduleClosed();
    // The page's part of a run's end is done (not a diagnostic read, not a run a write stopped on
    // its way): what the window says of it comes next.
    void runEndShown(const RunEnd &end);
    // Emitted after each run's end has been shown, so tests and benchmarks can wait for it.
    void runFinished();
    // An Intel HEX file to write through the checked write path.
    void hexFileChosen(const QString &path);

private:
    void showRunEnd(const RunEnd &end);
    void showConnected(bool anotherModule);

    PageContext &context_;
    UnsentEdits &edits_;
    const WriteSteps &writes_;
};
