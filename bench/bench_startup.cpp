// Start-up: the program and a bare main window, each run from process start until its shown
// window leaves the event loop idle (HALVORIX_EXIT_WHEN_IDLE=1), with the peak resident memory
// the kernel reports for the child.
#include "BenchSupport.h"

#include <QProcess>

namespace {

struct ChildRun {
    double seconds = 0;
    double peakRssMb = 0;
};

// Runs the program through the small measuring process, which reports the child's own figures.
std::optional<ChildRun> runUntilIdle(const char *program)
{
    QProcess measure;
    measure.start(QStringLiteral(HALVORIX_SPAWN_MEASURE_PATH), {QString::fromLocal8Bit(program)});
    if (!measure.waitForFinished(30000) || measure.exitStatus() != QProcess::NormalExit || measure.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> words = measure.readAllStandardOutput().simplified().split(' ');
    if (words.size() != 2)
        return std::nullopt;
    return ChildRun{words[0].toDouble(), words[1].toDouble() / 1024.0};
}

void BM_StartUp(benchmark::State &state)
{
    qputenv("HALVORIX_EXIT_WHEN_IDLE", "1");
    if (!runUntilIdle(HALVORIX_APP_PATH) || !runUntilIdle(HALVORIX_BASELINE_PATH)) { // warm the caches
        state.SkipWithError("a start-up run failed");
        return;
    }
    std::vector<double> appTime, baseTime, appRss, baseRss;
    int rep = 0;
    for (auto _ : state) {
        std::optional<ChildRun> app, base;
        if (rep++ % 2 == 0) {
            app = runUntilIdle(HALVORIX_APP_PATH);
            base = runUntilIdle(HALVORIX_BASELINE_PATH);
        } else {
            base = runUntilIdle(HALVORIX_BASELINE_PATH);
            app = runUntilIdle(HALVORIX_APP_PATH);
        }
        if (!app || !base) {
            state.SkipWithError("a start-up run failed");
            break;
        }
        appTime.push_back(app->seconds);
        baseTime.push_back(base->seconds);
        appRss.push_back(app->peakRssMb);
        baseRss.push_back(base->peakRssMb);
        state.SetIterationTime(app->seconds);
    }
    qunsetenv("HALVORIX_EXIT_WHEN_IDLE");
    if (appTime.empty())
        return;
    state.counters["ratio"] = median(appTime) / median(baseTime);
    const QString group = QStringLiteral("3. Start-up");
    addFigure({group, QStringLiteral("start to shown and idle / bare QMainWindow"), median(appTime) * 1e3,
               median(baseTime) * 1e3, QStringLiteral("ms"), 1.3, {}});
    addFigure({group, QStringLiteral("peak RSS / bare QMainWindow"), median(appRss), median(baseRss),
               QStringLiteral("MB"), 1.3, {}});
}
BENCHMARK(BM_StartUp)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
