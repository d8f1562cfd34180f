// Programmer runs from the window: connecting, the programmer's own commands, and showing
// what the session made of each run's end.
#include "controller/HalvorixAppDelegate.h"

#include "ui/Alerts.h"
#include "ui/MainWindow.h"

#include <QScopeGuard>
#include <QTimer>
#include <QWidget>

using programmer::Command;
using programmer::RunVerdict;

QString HalvorixAppDelegate::programmerPath() const
{
    return session_.programmer();
}

void HalvorixAppDelegate::bindSession()
{
    session_.setHoldCheck([this] { return alerts_.isOpen(); });
    connect(&session_, &ModuleSession::runStarted, this, [this] { resultsTextField.setString(QString()); });
    connect(&session_, &ModuleSession::outputAppended, this, [this](const QString &chunk) {
        resultsTextField.appendString(chunk);
        QTimer::singleShot(0, this, [this] { scrollToVisible(nullptr); });
    });
    connect(&session_, &ModuleSession::runEnded, this, &HalvorixAppDelegate::showRunEnd);
    connect(&session_, &ModuleSession::logMessage, this, &HalvorixAppDelegate::logIT);
}

void HalvorixAppDelegate::sleuth(QObject *)
{
    if (lcWindow().isDebugEnabled())
        logIT(findRunning() ? QStringLiteral("sleuth(1): In sleuth, found running. \n")
                            : QStringLiteral("sleuth(1): In sleuth, not found running \n"));
    // A new read replaces the fields; pressed during a run, the read toggle only stops it.
    if (!findRunning() && !mayDiscardEdits())
        return;
    session_.read();
}

void HalvorixAppDelegate::after67(QObject *)
{
    session_.runCommand(Command::ReadCounters);
}

void HalvorixAppDelegate::sleuth2(QObject *)
{
    if (!findRunning())
        logIT(QStringLiteral("Read(1): Device reading data in '%1'\n").arg(QStringLiteral("-GF") + session_.files().hexFile));
    session_.runCommand(Command::ReadToHexFile);
}

void HalvorixAppDelegate::sleuth3(QObject *)
{
    if (!findRunning())
        logIT(QStringLiteral("Write(1): Device writing data from '%1'\n").arg(QStringLiteral("-F") + session_.files().hexFile));
    session_.runCommand(Command::ProgramHexFile);
}

void HalvorixAppDelegate::programFromHexAfterAsking()
{
    // It writes whatever the hex file holds to the module; pressed during a run it only stops it.
    if (!findRunning()
        && alerts_.show(QStringLiteral("Halvorix"),
                     tr("Program the module from the hex file %1? This overwrites the module's settings.")
                         .arg(session_.files().hexFile),
                     tr("Cancel"), tr("Program")) == 1)
        return;
    sleuth3(nullptr);
}

void HalvorixAppDelegate::doConnect(QObject *)
{
    logIT(QStringLiteral("Loading(0.2): Trying Connect\n"));
    loadTubeRange();
    sleuth(sleuthButton.widget());
}

void HalvorixAppDelegate::doDisconnect(QObject *)
{
    if (mayDiscardEdits())
        disconnectModule();
}

void HalvorixAppDelegate::disconnectModule()
{
    tabMain.selectTabViewItemAtIndex(1);
    boxInfo.setHidden(true);
    boxTimer.setHidden(true);
    boxFault.setHidden(true);
    txtSerial.setStringValue(QString());
    txtAmpName.setStringValue(QString());
    txtMessage.setStringValue(QStringLiteral("Disconnected"));
    session_.stopWaiting(); // nothing is read back onto the start page
    markUnsentEdits();
}

void HalvorixAppDelegate::scrollToVisible(QObject *)
{
    resultsTextField.scrollToEnd();
}

void HalvorixAppDelegate::showRunEnd(const RunEnd &end)
{
    const auto announce = qScopeGuard([this] { emit runFinished(); });
    logRunEnd(end);
    showHint(end);
    const QString &says = end.verdict.programmerLine;
    switch (end.verdict.kind) {
    case RunVerdict::CouldNotStart:
        txtMessage.setStringValue(says);
        enableActions(true);
        return;
    case RunVerdict::ProgrammingFailed:
        // The module did not take the file: say so and give the controls back.
        txtMessage.setStringValue(QStringLiteral("Update failed: %1").arg(says));
        enableActions(true);
        return;
    case RunVerdict::Programmed:
        return; // the read-back shows what the module now holds
    case RunVerdict::NoDump:
    case RunVerdict::Unreadable: {
        if (end.readBackGaveUp) {
            txtMessage.setStringValue(QStringLiteral("The module was written but could not be read back: %1").arg(says));
            enableActions(true);
            return;
        }
        // A read the technician asked for says why it failed; a read-back is tried again.
        const bool read = end.purpose == RunPurpose::Read
                          || (end.purpose == RunPurpose::Raw
                              && (end.command == Command::ReadAll || end.command == Command::ReadCounters));
        if (read)
            txtMessage.setStringValue(QStringLiteral("Could not read the module: %1").arg(says));
        return;
    }
    case RunVerdict::Short:
        txtStatus.setStringValue(QStringLiteral("Disconnected"));
        txtMessage.setStringValue(
            QStringLiteral("Output short or an error occured, please try unplugging and re-opening software"));
        enableActions(true); // so the technician can read again or disconnect
        return;
    case RunVerdict::Dump:
        break;
    }
    if (end.dump != RunEnd::Accepted) {
        disconnectModule();
        txtStatus.setStringValue(QStringLiteral("Disconnected"));
        txtMessage.setStringValue(QStringLiteral("No actual data received, make sure you connect the halvorix module"));
        return;
    }
    showConnected(end.anotherModule);
}

void HalvorixAppDelegate::showConnected(bool anotherModule)
{
    // Another module's name must not stay on this one: the lookup finds this one's, if any.
    if (anotherModule)
        txtAmpName.setStringValue(QString());
    loadFields(2);
    loadFromRecord(txtSerial.intValue());
    txtStatus.setStringValue(QStringLiteral("Connected"));
    txtMessage.setStringValue(QStringLiteral("Connected"));
    txtNotes.setStringValue(QString());
    tabMain.selectTabViewItemAtIndex(0);
    boxInfo.setHidden(false);
    boxTimer.setHidden(false);
    boxFault.setHidden(false);
    enableActions(true);
    markUnsentEdits();
    focusFirstField();
}
