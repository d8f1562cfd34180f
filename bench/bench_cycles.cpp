// The read and update cycles in the real window, measured until the window has painted their
// result, each beside the part of it that is not the program's own cost: the simulator's runs
// alone (and, as the floor of starting any child, /bin/true). Then Connect with big histories
// and a programmer that prints without end.
#include "BenchApp.h"
#include "BenchHistoryFiles.h"
#include "PauseMeter.h"
#include "SaveFloor.h"
#include "ReadFloor.h"
#include "SyncCounter.h"

#include "programmer/ProgrammerCommands.h"
#include "ui/FormPage.h"

#include <QGuiApplication>
#include <QProcess>

namespace {

// Drives the one shared window through whole cycles and hands each result to addFigure as a table
// row. Most benchmarks give runRotated or runPaired step functions that return seconds, or nullopt
// when the step failed, and compare the medians of both sides. The baselines of the read and
// update cycles come from child processes started directly through runAlone. Steps share the
// window's session, so those that switch the history file or data folder put the old one back
// before returning.
const QStringList kReadArguments{QStringLiteral("/PPIC16F883"), QStringLiteral("-GE0-7F")};

// The time includes creating the process. The result is nullopt when the child cannot start, is
// still running after 15 seconds, or printed nothing although wantOutput asked for output.
std::optional<double> runAlone(const QString &program, const QStringList &arguments, bool wantOutput)
{
    QProcess child;
    // With the channels merged, readAll also sees standard error, so text on either channel counts
    // as output.
    child.setProcessChannelMode(QProcess::MergedChannels);
    const BenchClock::time_point start = BenchClock::now();
    child.start(program, arguments, QIODevice::ReadOnly);
    // /bin/true prints nothing, so its caller has to pass wantOutput as false or each of its runs
    // would count as failed.
    if (!child.waitForFinished(15000) || (wantOutput && child.readAll().isEmpty()))
        return std::nullopt;
    return secondsSince(start);
}

std::optional<double> simulatorReadAlone() { return runAlone(QStringLiteral(HALVORIX_SIM_PATH), kReadArguments, true); }

// Seconds as milliseconds for the notes: 0.01234 becomes "12.34".
QString ms(double seconds) { return QString::number(seconds * 1e3, 'f', 2); }

void BM_ReadCycle(benchmark::State &state)
{
    BenchApp &app = sharedApp();
    if (!app.connect() || !simulatorReadAlone()) { // one of each to warm up
        state.SkipWithError("the window did not connect");
        return;
    }
    ReadFloor readFloor(app.window->size());
    if (!readFloor.read()) {
        state.SkipWithError("the floor's read gave no dump");
        return;
    }
    app.connectPhases.clear();
    // Every side starts on a settled window, so none pays for another's repaints.
    const std::optional<std::vector<std::vector<double>>> rotated = runRotated(state, {
        [&] { return app.connect(); },
        [] { settleWindow(); return simulatorReadAlone(); },
        [] { settleWindow(); return runAlone(QStringLiteral("/bin/true"), {}, false); },
        [&] { return readFloor.read(); },
    }, "a read failed");
    if (!rotated)
        return;
    const std::vector<std::vector<double>> &times = *rotated;
    const double painted = median(times[0]), sim = median(times[1]), floor = median(times[2]);
    const double readFloorTime = median(times[3]);
    state.counters["ratio"] = painted / sim;
    const auto phase = [&](double ConnectPhases::*part) {
        std::vector<double> values;
        for (const ConnectPhases &phases : app.connectPhases)
            values.push_back(phases.*part);
        return ms(median(values));
    };
    const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
    const QString group = onX ? QStringLiteral("1. Read cycle, on an X display") : QStringLiteral("1. Read cycle");
    addSummary({group, {}, painted * 1e3, sim * 1e3, QStringLiteral("ms"), 1.15, {}},
               QStringLiteral("read: Connect to \"Connected\" painted / simulator read alone, %1")
                   .arg(onX ? QStringLiteral("on X") : QStringLiteral("offscreen")));
    addFigure({group, QStringLiteral("Connect to the read painted / simulator read alone"), painted * 1e3, sim * 1e3,
               QStringLiteral("ms"), 1.15,
               QStringLiteral("medians, ms: to the run's start %1, to its output %2, to its end seen %3, judging %4, "
                              "painting %5")
                   .arg(phase(&ConnectPhases::toRunStart), phase(&ConnectPhases::toOutput),
                        phase(&ConnectPhases::toExitSeen), phase(&ConnectPhases::judging),
                        phase(&ConnectPhases::painting))});
    addFigure({group, QStringLiteral("simulator read alone / /bin/true (the floor of starting any child)"), sim * 1e3,
               floor * 1e3, QStringLiteral("ms"), {}, {}});
    const QString where = onX ? QStringLiteral("on X") : QStringLiteral("offscreen");
    const QString floorName = QStringLiteral("its floor (the window's form filled from the read)");
    addFigure({group, QStringLiteral("Connect to the read painted / ") + floorName, painted * 1e3, readFloorTime * 1e3,
               QStringLiteral("ms"), {}, {}});
    addFigure({group, QStringLiteral("that floor / simulator read alone"), readFloorTime * 1e3, sim * 1e3,
               QStringLiteral("ms"), {}, {}});
    addSummary({group, {}, painted * 1e3, readFloorTime * 1e3, QStringLiteral("ms"), {}, {}},
               QStringLiteral("read: Connect to \"Connected\" painted / %1, %2").arg(floorName, where));
    addSummary({group, {}, readFloorTime * 1e3, sim * 1e3, QStringLiteral("ms"), {}, {}},
               QStringLiteral("read: that floor / simulator read alone, %1").arg(where));
}
BENCHMARK(BM_ReadCycle)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);

// A control of the device page by its object name.
template <class C>
C &deviceControl(HalvorixAppDelegate &c, const QString &name)
{
    return dynamic_cast<C &>(*c.device().page().outlet(name));
}

// Common mode with tube type 1 on every tube, so the factory settings pass validation.
void prepareForSave(HalvorixAppDelegate &c)
{
    deviceControl<Button>(c, QStringLiteral("btnIndBCAP")).setState(0);
    deviceControl<Button>(c, QStringLiteral("btnIndBCI")).setState(0);
    for (int tube = 1; tube <= 4; ++tube)
        deviceControl<ComboBox>(c, QStringLiteral("cbTubeType%1").arg(tube)).selectItemAtIndex(1);
}

// One update as a person waits for it: Save until the read-back that follows the write has been
// painted, with its deliberate waits (the pause after "Updating Device" and the refresh wait
// from the write's end to the read-back's start) noted apart.
struct UpdateTimes {
    // Seconds. total is the sum of the other six: pause 0.5, toWrite 0.1, write 0.2, refreshWait
    // 3.5, readBack 0.1 and painting 0.02 make 4.42.
    double total = 0, pause = 0, refreshWait = 0;
    double toWrite = 0, write = 0, readBack = 0, painting = 0; // the rest, in its phases
    // Counts, kept as doubles so that they go through the same median as the times. syncs includes
    // syncsBeforeWrite.
    double syncsBeforeWrite = 0, syncs = 0; // fdatasync and fsync calls
};

std::optional<UpdateTimes> saveUntilReadBackPainted(BenchApp &app)
{
    StampingController &c = *app.controller;
    prepareForSave(c);
    c.feedback().txtMessage.setStringValue(QString());
    settleWindow();
    const int before = c.runsStarted;
    resetPauseMeter();
    const int syncsAtStart = syncCalls();
    const BenchClock::time_point start = BenchClock::now();
    BenchApplication::lastFrameEnd = start;
    c.device().doSave(nullptr);
    if (c.runsStarted != before + 1)
        return std::nullopt; // refused: see app.alerts
    const auto seconds = [](BenchClock::time_point from, BenchClock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    UpdateTimes times;
    times.pause = pausedSeconds();
    times.toWrite = seconds(start, c.runStarted) - times.pause;
    times.syncsBeforeWrite = c.syncsAtRunStart - syncsAtStart;
    const BenchClock::time_point writeStarted = c.runStarted;
    if (!app.waitForRun()) // the write
        return std::nullopt;
    const BenchClock::time_point written = app.lastRunFinished;
    times.write = seconds(writeStarted, written);
    if (!app.waitForRun(10000) || c.runsStarted != before + 2 || c.feedback().txtMessage.stringValue() != QStringLiteral("Connected"))
        return std::nullopt; // the read-back
    times.refreshWait = seconds(written, c.runStarted);
    times.readBack = seconds(c.runStarted, app.lastRunFinished);
    const BenchClock::time_point painted = app.paintedAfter(app.lastRunFinished);
    times.painting = seconds(app.lastRunFinished, painted);
    times.total = seconds(start, painted);
    times.syncs = syncCalls() - syncsAtStart;
    return times;
}

// The sum of two separately timed runs, so nothing that happens between them is included. If
// either fails there is no baseline.
std::optional<double> simulatorWriteAndReadAlone(const QString &hexFile)
{
    const std::optional<double> write = runAlone(
        QStringLiteral(HALVORIX_SIM_PATH), programmer::argumentsFor(programmer::Command::ProgramHexFile, hexFile), true);
    const std::optional<double> read = simulatorReadAlone();
    if (!write || !read)
        return std::nullopt;
    return *write + *read;
}

void BM_UpdateCycle(benchmark::State &state)
{
    BenchApp &app = sharedApp();
    if (!app.connect()) {
        state.SkipWithError("the window did not connect");
        return;
    }
    std::vector<UpdateTimes> updates;
    const auto save = [&]() -> std::optional<double> {
        const std::optional<UpdateTimes> times = saveUntilReadBackPainted(app);
        if (!times)
            return std::nullopt;
        updates.push_back(*times);
        return times->total - times->pause - times->refreshWait;
    };
    const QString hexFile = app.controller->session().files().hexFile;
    const QString historyFile = app.controller->session().files().historyFile;
    const auto runsAlone = [&] { settleWindow(); return simulatorWriteAndReadAlone(hexFile); };
    const auto runsAndSyncsAlone = [&]() -> std::optional<double> {
        const std::optional<double> runs = runsAlone();
        const std::optional<double> syncs = runs ? twoSyncsAlone(historyFile) : std::nullopt;
        return syncs ? std::optional(*runs + *syncs) : std::nullopt;
    };
    SaveFloor saveFloor(app.window->size());
    const auto floorSave = [&] { return saveFloor.save(hexFile, historyFile); };
    if (!floorSave()) {
        state.SkipWithError("the floor's save failed");
        return;
    }
    const std::optional<std::vector<std::vector<double>>> rotated =
        runRotated(state, {save, runsAlone, runsAndSyncsAlone, floorSave}, "a save or the simulator's runs failed");
    if (!rotated)
        return;
    PairedMedians m;
    m.measured = median((*rotated)[0]);
    m.baseline = median((*rotated)[1]);
    const double withSyncs = median((*rotated)[2]);
    const double windowFloor = median((*rotated)[3]);
    state.counters["ratio"] = m.measured / m.baseline;
    std::vector<double> totals, pauses, waits, toWrite, write, readBack, painting, syncsBeforeWrite, syncs;
    for (const UpdateTimes &u : updates) {
        totals.push_back(u.total);
        pauses.push_back(u.pause);
        waits.push_back(u.refreshWait);
        toWrite.push_back(u.toWrite);
        write.push_back(u.write);
        readBack.push_back(u.readBack);
        painting.push_back(u.painting);
        syncsBeforeWrite.push_back(u.syncsBeforeWrite);
        syncs.push_back(u.syncs);
    }
    const QString group = QStringLiteral("2. Update cycle");
    addSummary({group, {}, m.measured * 1e3, m.baseline * 1e3, QStringLiteral("ms"), 1.5, {}},
               QStringLiteral("save, less pause and refresh wait / simulator write + read alone"));
    const Figure floor{group, QStringLiteral("the same / simulator write + read and the two syncs a Save keeps"),
                       m.measured * 1e3, withSyncs * 1e3, QStringLiteral("ms"), {}, {}};
    addSummary(floor, QStringLiteral("save, less pause and refresh wait / simulator runs and the two syncs kept"));
    addFigure({group, QStringLiteral("Save to the read-back painted, less pause and refresh wait / simulator write+read"),
               m.measured * 1e3, m.baseline * 1e3, QStringLiteral("ms"), 1.5,
               QStringLiteral("absolute median %1 ms, of which the pause %2 and the refresh wait %3; the rest, ms: "
                              "Save to the write's start %4, the write %5, the read-back %6, painting %7")
                   .arg(ms(median(totals)), ms(median(pauses)), ms(median(waits)), ms(median(toWrite)),
                        ms(median(write)), ms(median(readBack)), ms(median(painting)))});
    addFigure(floor);
    const QString floorName = QStringLiteral("its floor (the runs, the two syncs, the window drawn disabled and with the read-back)");
    addFigure({group, QStringLiteral("the same / ") + floorName, m.measured * 1e3, windowFloor * 1e3, QStringLiteral("ms"), {}, {}});
    addFigure({group, QStringLiteral("that floor / simulator write + read alone"), windowFloor * 1e3, m.baseline * 1e3,
               QStringLiteral("ms"), {}, {}});
    addSummary({group, {}, m.measured * 1e3, windowFloor * 1e3, QStringLiteral("ms"), {}, {}},
               QStringLiteral("save, less pause and refresh wait / ") + floorName);
    addSummary({group, {}, windowFloor * 1e3, m.baseline * 1e3, QStringLiteral("ms"), {}, {}},
               QStringLiteral("save: that floor / simulator write + read alone"));
    addFigure({group, QStringLiteral("refresh wait: the write's end to the read-back's start (deliberate)"),
               median(waits) * 1e3, {}, QStringLiteral("ms"), {},
               QStringLiteral("the fourth counted one-second tick after the write starts the read-back")});
    addFigure({group, QStringLiteral("fdatasync/fsync calls from Save to the write's start"), median(syncsBeforeWrite), {},
               QStringLiteral("calls"), {},
               QStringLiteral("%1 from Save to the read-back painted").arg(median(syncs))});
}
BENCHMARK(BM_UpdateCycle)->Iterations(std::min(repetitions(), 9))->UseManualTime()->Unit(benchmark::kMillisecond);

// Connect with a history of `mb` MB against one with a single record (both painted), and the
// peak memory the big history adds to a connect.
void BM_ConnectWithHistory(benchmark::State &state, int mb)
{
    BenchApp &app = sharedApp();
    ModuleSession &session = app.controller->session();
    // A copy, so it still holds the original paths after setFiles has changed the session.
    const SessionFiles home = session.files();
    const auto withHistory = [&](const QString &history) {
        // The returned step outlives this call, so home and history are captured by value; a
        // reference to history would dangle, as it is bound to a temporary.
        return [&app, &session, home, history]() -> std::optional<double> {
            session.setFiles({home.hexFile, history});
            const std::optional<double> t = app.connect();
            // Restored before t is looked at, so a failed connect also leaves the session on its
            // own files.
            session.setFiles(home);
            return t;
        };
    };
    const auto big = withHistory(bigHistory(mb)), small = withHistory(oneRecordHistory());
    if (!big() || !small()) {
        state.SkipWithError("the window did not connect");
        return;
    }
    const PairedMedians m = runPaired(state, big, small);
    if (!m.ok)
        return;
    // Memory is judged by the largest of three connects rather than the median: growths of 3.1,
    // 4.0 and 3.6 MB give 4.0.
    double worst = 0;
    for (int i = 0; i < 3; ++i)
        if (const std::optional<double> grown = peakGrowthMb([&] { return big().has_value(); }))
            worst = std::max(worst, *grown);
    const QString group = QStringLiteral("6b. Connect with a big history");
    addFigure({group, QStringLiteral("%1 MB history: Connect to painted / one-record history").arg(mb, 3),
               m.measured * 1e3, m.baseline * 1e3, QStringLiteral("ms"), 1.1, {}});
    addFigure({group, QStringLiteral("%1 MB history: peak memory growth of a Connect / %2 MB allowed")
                          .arg(mb, 3).arg(kHistoryMemoryAllowanceMb),
               worst, kHistoryMemoryAllowanceMb, QStringLiteral("MB"), 1.0, {}});
}

// Connect, and the history list loaded with its marks, with a long verification log in the data
// folder against none: both read only the log's end, so its size costs nothing.
void BM_ConnectWithLog(benchmark::State &state)
{
    BenchApp &app = sharedApp();
    ModuleSession &session = app.controller->session();
    const QString own = session.backupsAndLog().dataFolder();
    const QString longLog = homeWithLog(kLogSizeMb) + QStringLiteral("/.local/share/Halvorix");
    const QString noLog = homeWithLog(0) + QStringLiteral("/.local/share/Halvorix");
    const auto inFolder = [&session, own](const QString &folder, const std::function<std::optional<double>()> &step) {
        return [&session, own, folder, step]() -> std::optional<double> {
            session.backupsAndLog().setDataFolder(folder);
            const std::optional<double> t = step();
            session.backupsAndLog().setDataFolder(own);
            return t;
        };
    };
    const auto connect = [&app] { return app.connect(); };
    const auto listing = [&app]() -> std::optional<double> {
        const BenchClock::time_point start = BenchClock::now();
        app.controller->history().loadFromRecord(0);
        return secondsSince(start);
    };
    if (!inFolder(longLog, connect)() || !inFolder(noLog, connect)()) {
        state.SkipWithError("the window did not connect");
        return;
    }
    const PairedMedians connects = runPaired(state, inFolder(longLog, connect), inFolder(noLog, connect));
    if (!connects.ok)
        return;
    std::vector<double> withLog, without;
    for (int rep = 0; rep < std::min(repetitions(), 11); ++rep) {
        const bool longFirst = rep % 2 == 0;
        const std::optional<double> a = inFolder(longFirst ? longLog : noLog, listing)();
        const std::optional<double> b = inFolder(longFirst ? noLog : longLog, listing)();
        (longFirst ? withLog : without).push_back(a.value_or(0));
        (longFirst ? without : withLog).push_back(b.value_or(0));
    }
    const QString group = QStringLiteral("6d. Connect and the history list with a long verification log");
    addFigure({group, QStringLiteral("%1 MB log: Connect to painted / no log").arg(kLogSizeMb), connects.measured * 1e3,
               connects.baseline * 1e3, QStringLiteral("ms"), 1.1, {}});
    addFigure({group, QStringLiteral("%1 MB log: history list loaded with its marks / no log").arg(kLogSizeMb),
               median(withLog) * 1e3, median(without) * 1e3, QStringLiteral("ms"), 1.1, {}});
}
BENCHMARK(BM_ConnectWithLog)->Iterations(std::min(repetitions(), 11))->UseManualTime()->Unit(benchmark::kMillisecond);

// A programmer that prints without end: the read is refused once its output passes the
// limit; the peak memory the program grows by meanwhile.
void BM_EndlessOutput(benchmark::State &state)
{
    constexpr double kAllowedMb = 16;
    BenchApp &app = sharedApp();
    StampingController &c = *app.controller;
    std::vector<double> growth;
    for (auto _ : state) {
        settleWindow();
        // Set before the connect because a child process takes over the environment as it is when
        // it starts.
        qputenv("PK2CMD_SIM_FAULT", "endless");
        bool refused = false;
        const BenchClock::time_point start = BenchClock::now();
        const std::optional<double> grown = peakGrowthMb([&] {
            c.link().doConnect(c.link().sleuthButton.widget());
            // A refusal needs both: the run ended within the limit, and the message says that the
            // read failed.
            refused = app.waitForRun(25000) && c.feedback().txtMessage.stringValue().startsWith(QStringLiteral("Could not read"));
            // Settled inside the measured call, so memory used in showing the refusal counts too.
            settleWindow();
            return refused;
        });
        state.SetIterationTime(secondsSince(start));
        // Unset before the early return below; otherwise simulator runs in later benchmarks would
        // print without end as well.
        qunsetenv("PK2CMD_SIM_FAULT");
        if (!grown) {
            state.SkipWithError("the endless read was not refused");
            return;
        }
        growth.push_back(*grown);
    }
    // The counter holds the median, but the row below is judged by the largest growth.
    state.counters["ratio"] = median(growth) / kAllowedMb;
    addFigure({QStringLiteral("7. A programmer that prints without end"),
               QStringLiteral("peak memory growth while read and refused / %1 MB allowed").arg(kAllowedMb),
               *std::max_element(growth.begin(), growth.end()), kAllowedMb, QStringLiteral("MB"), 1.0,
               QStringLiteral("the largest of %1 runs").arg(growth.size())});
}
BENCHMARK(BM_EndlessOutput)->Iterations(std::min(repetitions(), 5))->UseManualTime()->Unit(benchmark::kMillisecond);

// Registered from code because the sizes come from a list, one benchmark for each. The initialiser
// runs before main, so they are in place when main runs the benchmarks; the bool exists to give it
// something to initialise.
const bool registered = [] {
    for (const int mb : kHistorySizesMb)
        benchmark::RegisterBenchmark(QStringLiteral("BM_ConnectWithHistory/%1MB").arg(mb).toStdString().c_str(),
                                     BM_ConnectWithHistory, mb)
            ->Iterations(std::min(repetitions(), 11))->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

// One connect in a window that has connected twice before, for callgrind (--toggle-collect).
// Only the timed part of a connect is counted: the message cleared and painted before it is not.
[[gnu::noinline]] bool benchOneConnect(BenchApp &app) { return app.timedConnect().has_value(); }

// Returns the process's exit code: 0 if all three connects succeeded, otherwise 1.
int runOneConnect()
{
    bool ok = sharedApp().connect() && sharedApp().connect();
    sharedApp().prepareConnect();
    ok = ok && benchOneConnect(sharedApp());
    // Reached after a failure too, so the window is destroyed while main's application object
    // still exists.
    destroySharedApp();
    return ok ? 0 : 1;
}
