#pragma once
// The real window and controller in a scratch home folder, against the simulated programmer,
// with alerts answered without showing anything.
#include "BenchSupport.h"

#include "controller/DevicePage.h"
#include "controller/HalvorixAppDelegate.h"
#include "controller/HistoryPage.h"
#include "controller/ModuleLink.h"
#include "controller/RunFeedback.h"
#include "ui/Alerts.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

// The application object of the benchmark: notes when the last frame was painted, that is when
// the delivery of a paint event or of a window's update request (which paints the dirty widgets
// and hands the frame to the display) has returned.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
    static BenchClock::time_point lastFrameEnd;
};

// Sets HOME, the simulator's state and the programmer path to a scratch folder that lives until
// the process ends. Call before the application object is made.
void useScratchHome();
QString scratchHome();

struct QuietAlerts : AlertPresenter
{
    QStringList asked;
    int runAlert(const AlertRequest &request) override;
    bool presentError(const AppError &error) override;
    QString chooseFileToOpen(const FileRequest &request) override; // cancelled
};

// The controller, noting when a programmer run starts (just before the child is launched), when
// its last output arrives and when the run's end is judged.
class StampingController : public HalvorixAppDelegate
{
public:
    StampingController(MainWindow *window, AlertPresenter &alerts);
    BenchClock::time_point runStarted, lastOutput, judgingStarted;
    int runsStarted = 0;
    int syncsAtRunStart = 0; // syncCalls() when the latest run started
};

// Where the time of one connect went, in seconds.
struct ConnectPhases {
    double toRunStart = 0;    // doConnect until the child is launched
    double toOutput = 0;      // launch until its (last) output is read
    double toExitSeen = 0;    // that output until the child's end is reported
    double judging = 0;       // processFinished: decoding, record, showing the fields
    double painting = 0;      // the read judged until its result has been painted
};

class BenchApp
{
public:
    BenchApp();  // builds the window and runs the start-up sequence
    ~BenchApp();

    // Clicks Connect's action and returns the seconds until the window has painted the read's
    // result, or nothing when the window does not show "Connected".
    std::optional<double> connect();
    // connect() in its two parts: the window made ready for the click (not timed), then the
    // click until the read's result has been painted (timed; what callgrind counts).
    void prepareConnect();
    std::optional<double> timedConnect();
    // After a run has been judged: lets the window paint what it shows and returns when the
    // last of those frames was done (the run's judged time when nothing painted).
    BenchClock::time_point paintedAfter(BenchClock::time_point judged);
    // Runs the event loop until the current programmer run has been judged.
    bool waitForRun(int timeoutMs = 15000);

    QuietAlerts alerts;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<StampingController> controller;
    int runsFinished = 0;
    BenchClock::time_point lastRunFinished;
    std::vector<ConnectPhases> connectPhases; // one per successful connect()
};

// Runs the event loop until the window has painted everything pending (no paint for a while),
// as it has by the time a person clicks again.
void settleWindow();

// The one window shared by the benchmarks that need it; made on first use, destroyed by
// destroySharedApp() before the application object goes.
BenchApp &sharedApp();
void destroySharedApp();
