// Programmer runs from the window: connecting, the programmer's own commands, and showing
// what the session made of each run's end.
#include "controller/ModuleLink.h"

#include "base/Diagnostics.h"
#include "base/IniFile.h"
#include "controller/UnsentEdits.h"
#include "controller/WriteSteps.h"
#include "report/ShopSettings.h"
#include "session/SettingsDraft.h"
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

ModuleLink::ModuleLink(PageContext &context, UnsentEdits &edits, const WriteSteps &writes)
    : QObject(nullptr), sleuthButton(context.window.ui.sleuthButton), context_(context), edits_(edits), writes_(writes)
{
    connect(context.window.ui.sleuthButton, &QAbstractButton::clicked, this, [this] { doConnect(sleuthButton.widget()); });
    connect(&context.session.runs(), &SessionRuns::runEnded, this, &ModuleLink::showRunEnd);
}

ModuleLink::~ModuleLink() = default;

void ModuleLink::sleuth(QObject *)
{
    ModuleSession &session = context_.session;
    if (lcWindow().isDebugEnabled())
        context_.log(session.runs().isRunning() ? QStringLiteral("sleuth(1): In sleuth, found running. \n")
                                                : QStringLiteral("sleuth(1): In sleuth, not found running \n"));
    // A new read replaces the fields; pressed during a run, the read toggle only stops it.
    if (!session.runs().isRunning() && !edits_.mayDiscardEdits())
        return;
    session.runs().read();
}

void ModuleLink::after67(QObject *)
{
    context_.session.runs().runCommand(Command::ReadCounters);
}

void ModuleLink::sleuth2(QObject *)
{
    ModuleSession &session = context_.session;
    if (!session.runs().isRunning())
        context_.log(QStringLiteral("Read(1): Device reading data in '%1'\n").arg(QStringLiteral("-GF") + session.files().hexFile));
    session.runs().runCommand(Command::ReadToHexFile);
}

void ModuleLink::programFromChosenHexFile()
{
    // Pressed during a run it only stops it, as the other programmer commands do.
    if (context_.session.runs().isRunning()) {
        context_.session.runs().stop();
        return;
    }
    const QString path = context_.alerts.chooseFileToOpen(
        FileRequest::toOpen(tr("Program from Hex File"), lastHexFolder(), tr("Intel HEX files (*.hex);;All files (*)")));
    if (path.isEmpty())
        return;
    IniFile(programSettingsFile()).setValue(QLatin1StringView(kLastHexFolder), QFileInfo(path).absolutePath());
    emit hexFileChosen(path);
}

QString ModuleLink::lastHexFolder() const
{
    const IniFile settings(programSettingsFile());
    const QString folder = settings.value(QLatin1StringView(kLastHexFolder)).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void ModuleLink::doConnect(QObject *)
{
    context_.log(QStringLiteral("Loading(0.2): Trying Connect\n"));
    // The question about unsent edits comes before anything changes, the tube types too.
    if (!context_.session.runs().isRunning() && !edits_.mayDiscardEdits())
        return;
    context_.draft.clearTubeTypes();
    context_.session.runs().read();
}

void ModuleLink::doDisconnect(QObject *)
{
    if (edits_.mayDiscardEdits())
        disconnectModule();
}

void ModuleLink::disconnectModule()
{
    context_.pages.selectTabViewItemAtIndex(PageContext::kStartPage);
    context_.draft.setAmpName(QString());
    context_.session.readBack().stopWaiting(); // nothing is read back onto the start page
    context_.session.forgetModule();
    emit moduleClosed();
}

void ModuleLink::showRunEnd(const RunEnd &end)
{
    const auto announce = qScopeGuard([this] { emit runFinished(); });
    // A diagnostic read shows its cells in the programmer log and changes nothing else.
    if (end.diagnostic)
        return;
    // A run a write stopped on its way (the read toggle) leaves the write's message and state.
    if (writes_.updating() && end.purpose != RunPurpose::Write)
        return;
    const auto said = qScopeGuard([this, &end] { emit runEndShown(end); });
    switch (end.verdict.kind) {
    case RunVerdict::CouldNotStart:
    case RunVerdict::ProgrammingFailed: // the module did not take the file: the controls come back
    case RunVerdict::Short:             // so the technician can read again or disconnect
        context_.actions.enable(true);
        return;
    case RunVerdict::Programmed:
        return; // the read-back shows what the module now holds
    case RunVerdict::NoDump:
    case RunVerdict::Unreadable:
        // A read-back given up gives the controls back; one still tried again waits.
        if (end.readBackGaveUp)
            context_.actions.enable(true);
        return;
    case RunVerdict::Dump:
        break;
    }
    if (end.dump != RunEnd::Accepted) {
        disconnectModule();
        return;
    }
    showConnected(end.anotherModule);
}

void ModuleLink::showConnected(bool anotherModule)
{
    // Another module's name must not stay on this one: the lookup finds this one's, if any.
    if (anotherModule)
        context_.draft.setAmpName(QString());
    // A technician's read has put the module into the draft; a write's read-back has left the
    // edits it did not take there, marked.
    context_.draft.setNotes(QString());
    context_.pages.selectTabViewItemAtIndex(PageContext::kDevicePage);
    context_.actions.enable(true);
    emit moduleShown();
}
