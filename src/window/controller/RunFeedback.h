#pragma once
// What the window says while the programmer works and after it: the status and message
// fields, the status bar's busy indicator with its Stop button, the hint line of what to
// check, the start page's programmer check, the Programmer Output pane, the diagnostic log
// views, and the run time limits from the settings.
#include "base/Diagnostics.h"
#include "controller/PageContext.h"
#include "session/ModuleSession.h"
#include "ui/Controls.h"

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class BusyIndicator;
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
    // howToChoose ends a hint's sentence: how the window lets another programmer be chosen.
    RunFeedback(PageContext &context, std::function<QString()> howToChoose);
    ~RunFeedback() override;

    TextField txtStatus, txtMessage; // written here only: what the run, the read or the write says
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
    // What the window says of a run's end that it shows (not a diagnostic read, not a run a
    // write stopped on its way): the hint of what to check, the status and the message.
    void showRunEnd(const RunEnd &end);
    // What the window says when the module is put away, and while a write or a restore begins.
    void showDisconnected();
    void showUpdating();
    void showRestoring(bool sent); // false: the record's settings are being restored; true: sent
    // A hint on the hint line, without the programmer check's button; none hides the line.
    void showHint(const QString &text);
    void scrollToVisible(QObject *ignored);
    // What the program did of its own (a profile exported or applied, a report saved), in the
    // status bar beside the status and message fields, which it never touches.
    void showNotice(const QString &text);
    QLabel *noticeLabel() const { return notice_; } // none before the first notice

signals:
    // The hint's Check Programmer… button was pressed.
    void checkProgrammerRequested();

private:
    // The programmer log's line for a run's end.
    void logRunEnd(const RunEnd &end);
    void showHint(const RunEnd &end);
    // Shows the run state; the indicator itself once it is up or on the busy tick.
    void showBusy(bool tick = false);
    // The hint's "Check Programmer…" button beside it, made when a run's hint first needs it.
    QPushButton *hintCheckButton();

    PageContext &context_;
    std::function<QString()> howToChoose_;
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
