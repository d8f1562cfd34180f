#include "BenchApp.h"

#include "SyncCounter.h"

#include "base/SystemLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace {
// Notes when any widget last painted or asked to be painted.
class PaintWatch : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest ||
            event->type() == QEvent::LayoutRequest)
            sincePaint.start();
        return false;
    }
    QElapsedTimer sincePaint;
};
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}
} // namespace

void useScratchHome()
{
    const QString root = scratch().path();
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/.config")).toUtf8());
    qputenv("HALVORIX_PK2CMD", HALVORIX_SIM_PATH);
    qputenv("PK2CMD_SIM_STATE", (root + QStringLiteral("/sim/module.hex")).toUtf8());
    qunsetenv("PK2CMD_SIM_FAULT");
    qunsetenv("PK2CMD_SIM_DELAY_MS");
    qunsetenv("PK2CMD_SIM_LOG");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir().mkpath(root + QStringLiteral("/sim"));
}

QString scratchHome() { return scratch().path(); }

int QuietAlerts::runAlert(const AlertRequest &request)
{
    asked.append(request.message);
    return 1;
}

bool QuietAlerts::presentError(const AppError &error)
{
    asked.append(error.description);
    return false;
}

QString QuietAlerts::chooseFileToOpen(const FileRequest &request)
{
    asked.append(request.title);
    return {};
}

StampingController::StampingController(MainWindow *window, AlertPresenter &alerts) : HalvorixAppDelegate(window, alerts)
{
    // Connected before the window's own handlers run, so each stamp is taken first.
    connect(&session().runs(), &SessionRuns::runStarted, this, [this] {
        runStarted = BenchClock::now();
        syncsAtRunStart = syncCalls();
        ++runsStarted;
    });
    connect(&session().runs(), &SessionRuns::outputAppended, this, [this] { lastOutput = BenchClock::now(); });
    connect(&session().runs(), &SessionRuns::runOver, this, [this] { judgingStarted = BenchClock::now(); });
}

BenchClock::time_point BenchApplication::lastFrameEnd;

bool BenchApplication::notify(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool result = QApplication::notify(receiver, event);
    if (type == QEvent::Paint || type == QEvent::UpdateRequest)
        lastFrameEnd = BenchClock::now();
    return result;
}

BenchClock::time_point BenchApp::paintedAfter(BenchClock::time_point judged)
{
    // Frames before the judgement (while the run went on) are earlier than it and do not count.
    settleWindow(); // its quiet wait comes after the last frame and is not counted
    return std::max(judged, BenchApplication::lastFrameEnd);
}

void settleWindow()
{
    // Repaints are requested through a timer of a few milliseconds, so one pass of the event loop
    // is not enough: wait until nothing has painted for several such intervals.
    constexpr int kQuietMs = 25, kLongestMs = 1000;
    PaintWatch watch;
    watch.sincePaint.start();
    QCoreApplication::instance()->installEventFilter(&watch);
    QElapsedTimer total;
    total.start();
    while (watch.sincePaint.elapsed() < kQuietMs && total.elapsed() < kLongestMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::instance()->removeEventFilter(&watch);
}

BenchApp::BenchApp()
{
    setSystemLogSink([](const QString &) {});
    window = std::make_unique<MainWindow>();
    controller = std::make_unique<StampingController>(window.get(), alerts);
    controller->quitApplication = [] {};
    QObject::connect(controller.get(), &HalvorixAppDelegate::runFinished, [this] {
        lastRunFinished = BenchClock::now();
        ++runsFinished;
    });
    controller->awakeFromNib();
    window->show();
}

BenchApp::~BenchApp()
{
    controller.reset();
    window.reset();
    setSystemLogSink({});
}

bool BenchApp::waitForRun(int timeoutMs)
{
    const int before = runsFinished;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto connection = QObject::connect(controller.get(), &HalvorixAppDelegate::runFinished, &loop,
                                             &QEventLoop::quit, Qt::QueuedConnection);
    timeout.start(timeoutMs);
    if (runsFinished == before)
        loop.exec();
    QObject::disconnect(connection);
    return runsFinished > before;
}

std::optional<double> BenchApp::connect()
{
    prepareConnect();
    return timedConnect();
}

void BenchApp::prepareConnect()
{
    // Clear the message so only this read can bring "Connected" back, and let the window repaint
    // for that (and for the previous read) before the clock starts: a person clicks Connect on a
    // window that has been drawn, so those repaints are the benchmark's doing, not the read's.
    controller->feedback().txtMessage.setStringValue(QString());
    settleWindow();
}

std::optional<double> BenchApp::timedConnect()
{
    const BenchClock::time_point start = BenchClock::now();
    BenchApplication::lastFrameEnd = start;
    controller->link().doConnect(controller->link().sleuthButton.widget());
    if (!waitForRun() || controller->feedback().txtMessage.stringValue() != QStringLiteral("Connected"))
        return std::nullopt;
    const auto seconds = [](BenchClock::time_point from, BenchClock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    const StampingController &c = *controller;
    const BenchClock::time_point painted = paintedAfter(lastRunFinished);
    connectPhases.push_back({seconds(start, c.runStarted), seconds(c.runStarted, c.lastOutput),
                             seconds(c.lastOutput, c.judgingStarted), seconds(c.judgingStarted, lastRunFinished),
                             seconds(lastRunFinished, painted)});
    return seconds(start, painted);
}

namespace {
std::unique_ptr<BenchApp> &appHolder()
{
    static std::unique_ptr<BenchApp> holder;
    return holder;
}
} // namespace

BenchApp &sharedApp()
{
    if (!appHolder())
        appHolder() = std::make_unique<BenchApp>();
    return *appHolder();
}

void destroySharedApp() { appHolder().reset(); }
