#pragma once
// What the window says while the programmer works and after it: the status and message
// fields, the status bar's busy indicator with its Stop button, the hint line of what to
// check, the start page's programmer check, the Programmer Output pane, the diagnostic log
// views, and the run time limits from the settings.
#include "base/Diagnostics.h"
#include "session/ModuleSession.h"
#include "ui/Controls.h"

#include <QElapsedTimer>
#include <QObject>
#include <memory>
#include <optional>

class BusyIndicator;
class HalvorixAppDelegate;
class MainWindow;
class ProgrammerLog;
class QLabel;
class QPushButton;
class QTimer;
namespace Ui {
class LogViewsForm;
}

class RunFeedback : public QObject
{
    Q_OBJECT
public:
    RunFeedback(HalvorixAppDelegate &app, MainWindow *window);
    ~RunFeedback() override;

    TextField txtStatus, txtMessage;
    TextView txtLog;            // the diagnostic log (level 2 and above)
    Control txtLogScroll;
    TextView resultsTextField;  // the programmer's output of the current run (level 3)
    Control resultsTextScroll;

    // The busy indicator appears once the programmer has been busy this long: a read that is
    // over sooner (the simulator's take milliseconds) is never drawn, so it does not flash.
    static constexpr int kBusyShownAfterMs = 250;

    // The busy indicator in the status bar, made when first asked for (by the first run).
    BusyIndicator *busyIndicator();
    ProgrammerLog *programmerLog() const { return log_; }
    // Shows the log views the diagnostic levels ask for; their form is built when one is first shown.
    void showLogViews(const DiagnosticLevels &levels);
    // The indicator's Stop: stops the run in progress, or ends the wait for a read-back.
    void stopFromIndicator(QObject *sender);
    // Reads the run time limits (QSettings) into the session.
    void readRunTimeLimits();
    // The programmer log's line for a run's end and the hint of what to check.
    void logRunEnd(const RunEnd &end);
    void showHint(const RunEnd &end);
    // A hint on the hint line, without the programmer check's button; none hides the line.
    void showHint(const QString &text);
    void scrollToVisible(QObject *ignored);
    // What the program did of its own (a profile exported or applied, a report saved), in the
    // status bar beside the status and message fields, which it never touches.
    void showNotice(const QString &text);
    QLabel *noticeLabel() const { return notice_; } // none before the first notice
    // Draws the window's new state now: the pauses of the save and of the history page block
    // the event loop, and input during them is left queued.
    void paintNow();

private:
    // Shows the run state; the indicator itself once it is up or on the busy tick.
    void showBusy(bool tick = false);
    // The hint's "Check Programmer…" button beside it, made when a run's hint first needs it.
    QPushButton *hintCheckButton();

    HalvorixAppDelegate &app_;
    MainWindow *window_;
    std::unique_ptr<Ui::LogViewsForm> logViews_;
    std::optional<int> shownLevel_; // the diagnostic level the views were last shown for
    BusyIndicator *busy_ = nullptr;
    QLabel *notice_ = nullptr;
    QPushButton *hintCheck_ = nullptr;
    ProgrammerLog *log_ = nullptr;
    QTimer *busyTick_ = nullptr;
    QElapsedTimer stepSince_; // the busy step's start
    QElapsedTimer runSince_;  // the programmer run's start, for its duration in the log
};
