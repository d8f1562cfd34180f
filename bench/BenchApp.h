#pragma once
// The real window and controller in a scratch home folder, against the simulated programmer,
// with alerts answered without showing anything.
#include "BenchSupport.h"

#include "app/HalvorixAppDelegate.h"
#include "ui/Alerts.h"
#include "ui/MainWindow.h"

#include <QTemporaryDir>
#include <memory>

// Sets HOME, the simulator's state and the programmer path to a scratch folder that lives until
// the process ends. Call before the application object is made.
void useScratchHome();
QString scratchHome();

struct QuietAlerts : AlertPresenter
{
    QStringList asked;
    int runAlert(const AlertRequest &request) override;
    bool presentError(const AppError &error) override;
};

// The controller, noting when a programmer run starts (just before the child is launched).
class StampingController : public HalvorixAppDelegate
{
public:
    using HalvorixAppDelegate::HalvorixAppDelegate;
    void processStarted() override;
    BenchClock::time_point runStarted;
    int runsStarted = 0;
};

class BenchApp
{
public:
    BenchApp();  // builds the window and runs the start-up sequence
    ~BenchApp();

    // Clicks Connect's action and returns the seconds until the read was judged, or nothing
    // when the window does not show "Connected".
    std::optional<double> connect();
    // Runs the event loop until the current programmer run has been judged.
    bool waitForRun(int timeoutMs = 15000);

    QuietAlerts alerts;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<StampingController> controller;
    int runsFinished = 0;
    BenchClock::time_point lastRunFinished;
    std::vector<double> connectBeforeRun; // per connect: seconds from doConnect to the run's start
};

// The one window shared by the benchmarks that need it; made on first use, destroyed by
// destroySharedApp() before the application object goes.
BenchApp &sharedApp();
void destroySharedApp();
