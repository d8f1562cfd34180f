// Programmer runs: their command lines, the one-run-at-a-time toggle, connecting and judging output.
#include "controller/HalvorixAppDelegate.h"

#include "base/BuildOptions.h"
#include "controller/RefreshTimer.h"
#include "ui/MainWindow.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {
const QString kDevice = QStringLiteral("/PPIC16F883");
const QString kHeader = QStringLiteral("EEData Memory");
constexpr qsizetype kLastHeaderPosition = 999'999;
constexpr qsizetype kShortestDump = 631;

// The programmer's word that a programming run wrote and verified the module.
const QString kProgrammed = QStringLiteral("Program Succeeded.");

// What went wrong, in the programmer's own words: its first complete line after the report's
// title, date and device lines (a stopped run may end inside a line).
QString programmerSays(const QString &output)
{
    static const QRegularExpression reportLine(
        QStringLiteral("^(PICkit 2 Program Report|Device Type:|\\d{1,2}-[A-Za-z]{3}-\\d{4})"));
    QStringList lines = output.split(u'\n');
    lines.removeLast(); // the text after the last line break: empty, or a line cut short
    for (const QString &line : std::as_const(lines)) {
        const QString text = line.simplified();
        if (text.isEmpty() || reportLine.match(text).hasMatch())
            continue;
        const bool readable = std::all_of(text.begin(), text.end(), [](QChar c) {
            return c.isPrint() && c != QChar::ReplacementCharacter;
        });
        return readable ? text.left(80) : QStringLiteral("the programmer printed something unreadable");
    }
    return QStringLiteral("the programmer gave no result");
}
} // namespace

void HalvorixAppDelegate::runProgrammer(const QStringList &arguments)
{
    if (findRunning) {
        // A request while a run is in progress stops that run instead of starting another.
        if (searchTask)
            searchTask->stopProcess();
        searchTask.reset();
        return;
    }
    searchTask.reset();
    searchTask = std::make_unique<TaskWrapper>(QStringList{programmerPath()} + arguments, this);
    searchTask->startProcess();
}

void HalvorixAppDelegate::sleuth(QObject *)
{
    if (debug > 2)
        logIT(findRunning ? QStringLiteral("sleuth(1): In sleuth, found running. \n")
                          : QStringLiteral("sleuth(1): In sleuth, not found running \n"));
    runProgrammer({kDevice, QStringLiteral("-GE0-7F")});
}

void HalvorixAppDelegate::after67(QObject *)
{
    runProgrammer({kDevice, QStringLiteral("-GE67-7F")});
}

void HalvorixAppDelegate::sleuth2(QObject *)
{
    if (!findRunning) {
        dataFile = expandTilde(dataFileName);
        logIT(QStringLiteral("Read(1): Device reading data in '%1'\n").arg(QStringLiteral("-GF") + dataFile));
    }
    runProgrammer({kDevice, QStringLiteral("-GF") + dataFile});
}

void HalvorixAppDelegate::sleuth3(QObject *)
{
    if (!findRunning) {
        dataFile = expandTilde(dataFileName);
        logIT(QStringLiteral("Write(1): Device writing data from '%1'\n").arg(QStringLiteral("-F") + dataFile));
    }
    runProgrammer({kDevice, QStringLiteral("-ME"), QStringLiteral("-F") + dataFile});
}

void HalvorixAppDelegate::doConnect(QObject *)
{
    logIT(QStringLiteral("Loading(0.2): Trying Connect\n"));
    loadTubeRange();
    sleuth(sleuthButton.widget());
}

void HalvorixAppDelegate::doDisconnect(QObject *)
{
    tabMain.selectTabViewItemAtIndex(1);
    boxInfo.setHidden(true);
    boxTimer.setHidden(true);
    boxFault.setHidden(true);
    txtSerial.setStringValue(QString());
    txtAmpName.setStringValue(QString());
    txtMessage.setStringValue(QStringLiteral("Disconnected"));
}

void HalvorixAppDelegate::processStarted()
{
    findRunning = true;
    resultsTextField.setString(QString());
}

void HalvorixAppDelegate::appendOutput(const QString &text)
{
    resultsTextField.appendString(text);
    QTimer::singleShot(0, this, [this] { scrollToVisible(nullptr); });
}

void HalvorixAppDelegate::scrollToVisible(QObject *)
{
    resultsTextField.scrollToEnd();
}

void HalvorixAppDelegate::processFinished()
{
    findRunning = false;
    const auto announce = qScopeGuard([this] { emit runFinished(); });
    logIT(QStringLiteral("Loading(1): Read/Write finished\n"));
    const QString &output = resultsTextField.string();
    if (output.startsWith(QStringLiteral("Could not start "))) {
        // The programmer could not be started: say why and give the controls back.
        txtMessage.setStringValue(output.trimmed());
        enableActions(true);
        return;
    }
    const QStringList arguments = searchTask ? searchTask->arguments() : QStringList();
    if (arguments.contains(QStringLiteral("-ME")) && !output.contains(kProgrammed)) {
        // The module did not take the file (its verify report also holds "EEData Memory"):
        // say so and give the controls back, instead of waiting for a read that cannot tell.
        txtMessage.setStringValue(QStringLiteral("Update failed: %1").arg(programmerSays(output)));
        enableActions(true);
        return;
    }
    const qsizetype header = output.indexOf(kHeader);
    if (header < 1 || header > kLastHeaderPosition) {
        // A read the technician asked for says why it failed; the re-read after an update keeps
        // its updating text, so the refresh timer tries again.
        const bool read = std::any_of(arguments.begin(), arguments.end(),
                                      [](const QString &word) { return word.startsWith(QStringLiteral("-GE")); });
        if (read && !isUpdatingText(txtMessage.stringValue()))
            txtMessage.setStringValue(QStringLiteral("Could not read the module: %1").arg(programmerSays(output)));
        return;
    }
    if (output.size() < kShortestDump) {
        txtStatus.setStringValue(QStringLiteral("Disconnected"));
        txtMessage.setStringValue(
            QStringLiteral("Output short or an error occured, please try unplugging and re-opening software"));
        enableActions(true); // so the technician can read again or disconnect
        return;
    }
    logIT(QStringLiteral("Loading(1): EEData detected\n"));
    if (!load2array(output)) {
        doDisconnect(btnDisconnect.widget());
        txtStatus.setStringValue(QStringLiteral("Disconnected"));
        txtMessage.setStringValue(QStringLiteral("No actual data received, make sure you connect the halvorix module"));
        return;
    }
    logIT(QStringLiteral("Loading(2): Data loaded\n"));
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
}
