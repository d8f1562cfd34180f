// Quitting with nothing to save: from the moment the program chooses File > Quit or closes its
// window (HALVORIX_QUIT_WHEN_IDLE, a second after its start, or after a read of the simulated
// module) until its process has ended, against a bare main window closed the same way, on an X
// display (the one bench/run.sh names in HALVORIX_BENCH_DISPLAY, else DISPLAY) or offscreen.
#include "BenchSupport.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// Seconds from the quit the child prints to its end, through the small measuring process.
std::optional<double> quitSeconds(const QStringList &command, const QProcessEnvironment &environment)
{
    QProcess measure;
    measure.setProcessEnvironment(environment);
    measure.start(QStringLiteral(HALVORIX_SPAWN_MEASURE_PATH), QStringList{QStringLiteral("--since-quit")} + command);
    if (!measure.waitForFinished(60000) || measure.exitStatus() != QProcess::NormalExit || measure.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> words = measure.readAllStandardOutput().simplified().split(' ');
    if (words.size() != 2)
        return std::nullopt;
    return words[0].toDouble();
}

QProcessEnvironment quitEnvironment(const QString &home, const QString &how)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString display = qEnvironmentVariable("HALVORIX_BENCH_DISPLAY", qEnvironmentVariable("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("HALVORIX_QUIT_WHEN_IDLE"), how);
    return environment;
}

// `how`: "menu" (File > Quit) or "close" (the window's close), "-connected" after a read.
void BM_Quit(benchmark::State &state, const char *how, const char *name)
{
    QTemporaryDir home;
    const QProcessEnvironment program = quitEnvironment(home.path(), QString::fromLatin1(how));
    const QProcessEnvironment bare = quitEnvironment(home.path(), QStringLiteral("close"));
    const QStringList app{QStringLiteral(HALVORIX_APP_PATH), QStringLiteral("--simulate")};
    const QStringList window{QStringLiteral(HALVORIX_BASELINE_PATH)};
    if (!quitSeconds(app, program) || !quitSeconds(window, bare)) { // warming runs
        state.SkipWithError("a quit run failed");
        return;
    }
    const auto rotated = runRotated(state, {[&] { return quitSeconds(app, program); }, [&] { return quitSeconds(window, bare); }},
                                    "a quit run failed");
    if (!rotated)
        return;
    const std::vector<double> &times = (*rotated)[0], &bareTimes = (*rotated)[1];
    state.counters["ratio"] = median(times) / median(bareTimes);
    const bool onX = program.value(QStringLiteral("QT_QPA_PLATFORM")) == QLatin1String("xcb");
    const QString group = QStringLiteral("11. Quit with nothing to save, to the process's end, %1")
                              .arg(onX ? QStringLiteral("on an X display") : QStringLiteral("offscreen"));
    addFigure({group, QStringLiteral("%1 / bare QMainWindow closed").arg(QLatin1String(name)),
               median(times) * 1e3, median(bareTimes) * 1e3, QStringLiteral("ms"), {}, {}});
}
BENCHMARK_CAPTURE(BM_Quit, menu, "menu", "File > Quit on the start page")
    ->Iterations(std::min(repetitions(), 11))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quit, close, "close", "window closed on the start page")
    ->Iterations(std::min(repetitions(), 11))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quit, menu_connected, "menu-connected", "File > Quit after a read")
    ->Iterations(std::min(repetitions(), 11))->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
