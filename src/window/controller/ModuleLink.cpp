// Programmer runs from the window: connecting, the programmer's own commands, and showing
// what the session made of each run's end.
#include "controller/ModuleLink.h"

#include "base/IniFile.h"
#include "controller/DevicePage.h"
#include "controller/HalvorixAppDelegate.h"
#include "controller/HistoryPage.h"
#include "controller/RunFeedback.h"
#include "controller/Safeguards.h"
#include "controller/UnsentEdits.h"
#include "controller/WriteSteps.h"
#include "report/ShopSettings.h"
#include "ui/Alerts.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QWidget>

using programmer::Command;
using programmer::RunVerdict;

namespace {

// The program settings' key for the folder a hex file to program was last chosen from.
constexpr char kLastHexFolder[] = "hexFiles/lastFolder";

} // namespace

ModuleLink::ModuleLink(HalvorixAppDelegate &app, MainWindow *window)
    : QObject(nullptr), sleuthButton(window->ui.sleuthButton), app_(app)
{
    ModuleSession &session = app_.session();
    connect(window->ui.sleuthButton, &QAbstractButton::clicked, this, [this] { doConnect(sleuthButton.widget()); });
    connect(&session, &ModuleSession::runEnded, this, &ModuleLink::showRunEnd);
}

ModuleLink::~ModuleLink() = default;

void ModuleLink::sleuth(QObject *)
{
    if (lcWindow().isDebugEnabled())
        app_.logIT(app_.session().isRunning() ? QStringLiteral("sleuth(1): In sleuth, found running. \n")
                            : QStringLiteral("sleuth(1): In sleuth, not found running \n"));
    // A new read replaces the fields; pressed during a run, the read toggle only stops it.
    if (!app_.session().isRunning() && !app_.edits().mayDiscardEdits())
        return;
    app_.session().read();
}

void ModuleLink::after67(QObject *)
{
    app_.session().runCommand(Command::ReadCounters);
}

void ModuleLink::sleuth2(QObject *)
{
    if (!app_.session().isRunning())
        app_.logIT(QStringLiteral("Read(1): Device reading data in '%1'\n").arg(QStringLiteral("-GF") + app_.session().files().hexFile));
    app_.session().runCommand(Command::ReadToHexFile);
}

void ModuleLink::programFromChosenHexFile()
{
    // Pressed during a run it only stops it, as the other programmer commands do.
    if (app_.session().isRunning()) {
        app_.session().stop();
        return;
    }
    const QString path = app_.alerts().chooseFileToOpen(
        FileRequest::toOpen(tr("Program from Hex File"), lastHexFolder(), tr("Intel HEX files (*.hex);;All files (*)")));
    if (path.isEmpty())
        return;
    IniFile(programSettingsFile()).setValue(QLatin1StringView(kLastHexFolder), QFileInfo(path).absolutePath());
    programFromHexFile(path);
}

QString ModuleLink::lastHexFolder() const
{
    const IniFile settings(programSettingsFile());
    const QString folder = settings.value(QLatin1StringView(kLastHexFolder)).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

bool ModuleLink::programFromHexFile(const QString &path)
{
    return app_.safeguards().programHexFile(path);
}

void ModuleLink::doConnect(QObject *)
{
    app_.logIT(QStringLiteral("Loading(0.2): Trying Connect\n"));
    // The question about unsent edits comes before anything changes, the tube types too.
    if (!app_.session().isRunning() && !app_.edits().mayDiscardEdits())
        return;
    app_.device().loadTubeRange();
    app_.session().read();
}

void ModuleLink::doDisconnect(QObject *)
{
    if (app_.edits().mayDiscardEdits())
        disconnectModule();
}

void ModuleLink::disconnectModule()
{
    DevicePage &device = app_.device();
    RunFeedback &feedback = app_.feedback();
    app_.tabMain.selectTabViewItemAtIndex(1);
    device.setModuleShown(false);
    app_.draft().setAmpName(QString());
    feedback.txtMessage.setStringValue(QStringLiteral("Disconnected"));
    app_.session().stopWaiting(); // nothing is read back onto the start page
    app_.session().forgetModule();
    app_.edits().markUnsentEdits();
}

void ModuleLink::showRunEnd(const RunEnd &end)
{
    DevicePage &device = app_.device();
    RunFeedback &feedback = app_.feedback();
    const auto announce = qScopeGuard([this] { emit runFinished(); });
    feedback.logRunEnd(end);
    // A diagnostic read shows its cells in the programmer log and changes nothing else.
    if (end.diagnostic)
        return;
    // A run a write stopped on its way (the read toggle) leaves the write's message and state.
    if (app_.writes().updating() && end.purpose != RunPurpose::Write)
        return;
    feedback.showHint(end);
    const QString &says = end.verdict.programmerLine;
    switch (end.verdict.kind) {
    case RunVerdict::CouldNotStart:
        feedback.txtMessage.setStringValue(says);
        device.enableActions(true);
        return;
    case RunVerdict::ProgrammingFailed:
        // The module did not take the file: say so and give the controls back.
        feedback.txtMessage.setStringValue(QStringLiteral("Update failed: %1").arg(says));
        device.enableActions(true);
        return;
    case RunVerdict::Programmed:
        return; // the read-back shows what the module now holds
    case RunVerdict::NoDump:
    case RunVerdict::Unreadable: {
        if (end.readBackGaveUp) {
            // Written only when a programming run went ahead; otherwise it was a plain read.
            feedback.txtMessage.setStringValue(
                (end.afterProgramming ? QStringLiteral("The module was written but could not be read back: %1")
                                      : QStringLiteral("Could not read the module: %1"))
                    .arg(says));
            device.enableActions(true);
            return;
        }
        // A read the technician asked for says why it failed; a read-back is tried again.
        const bool read = end.purpose == RunPurpose::Read
                          || (end.purpose == RunPurpose::Raw
                              && (end.command == Command::ReadAll || end.command == Command::ReadCounters));
        if (read)
            feedback.txtMessage.setStringValue(QStringLiteral("Could not read the module: %1").arg(says));
        return;
    }
    case RunVerdict::Short:
        feedback.txtStatus.setStringValue(QStringLiteral("Disconnected"));
        feedback.txtMessage.setStringValue(
            QStringLiteral("Output short or an error occured, please try unplugging and re-opening software"));
        device.enableActions(true); // so the technician can read again or disconnect
        return;
    case RunVerdict::Dump:
        break;
    }
    if (end.dump != RunEnd::Accepted) {
        disconnectModule();
        feedback.txtStatus.setStringValue(QStringLiteral("Disconnected"));
        feedback.txtMessage.setStringValue(QStringLiteral("No actual data received, make sure you connect the halvorix module"));
        return;
    }
    showConnected(end.anotherModule);
}

void ModuleLink::showConnected(bool anotherModule)
{
    DevicePage &device = app_.device();
    RunFeedback &feedback = app_.feedback();
    // Another module's name must not stay on this one: the lookup finds this one's, if any.
    if (anotherModule)
        app_.draft().setAmpName(QString());
    // A technician's read has put the module into the draft; a write's read-back has left the
    // edits it did not take there, marked.
    device.showImage(2);
    app_.history().loadFromRecord(app_.session().knowledge().serialText().toInt());
    feedback.txtStatus.setStringValue(QStringLiteral("Connected"));
    feedback.txtMessage.setStringValue(QStringLiteral("Connected"));
    app_.draft().setNotes(QString());
    app_.tabMain.selectTabViewItemAtIndex(0);
    device.setModuleShown(true);
    device.enableActions(true);
    app_.edits().markUnsentEdits();
    device.focusFirstField();
}
