// Start-up: the program and its baselines, each run from process start until its first frame has
// been painted (HALVORIX_EXIT_WHEN_PAINTED=1), with the peak resident memory the kernel reports
// for the child: a bare main window, one with a label, and the fair floor; offscreen and on an X
// display (the one bench/run.sh names in HALVORIX_BENCH_DISPLAY, else DISPLAY). Then the
// program's start-up with a history of 1, 100 and 500 MB against one with a single record, and
// with a 200 MB verification log against none.
#include "BenchSupport.h"
#include "BenchHistoryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <unistd.h>

namespace {

// At the first frame, and over the whole run to the process's end.
struct ChildRun {
    double seconds = 0;
    double peakRssMb = 0;
    double secondsToExit = 0;
    double peakRssToExitMb = 0;
};

// Runs the program through the small measuring process, which reports the child's own figures.
std::optional<ChildRun> runUntilPainted(const char *program, const QProcessEnvironment &environment)
{
    // "program --option": the program's path, then one option.
    QStringList command = QString::fromLocal8Bit(program).split(u' ');
    QProcess measure;
    measure.setProcessEnvironment(environment);
    measure.start(QStringLiteral(HALVORIX_SPAWN_MEASURE_PATH), QStringList{QStringLiteral("--until-painted")} + command);
    if (!measure.waitForFinished(30000) || measure.exitStatus() != QProcess::NormalExit || measure.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> words = measure.readAllStandardOutput().simplified().split(' ');
    if (words.size() != 4)
        return std::nullopt;
    return ChildRun{words[0].toDouble(), words[1].toDouble() / 1024.0, words[2].toDouble(), words[3].toDouble() / 1024.0};
}

QProcessEnvironment paintedEnvironment(const QString &platform, const QString &display = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HALVORIX_EXIT_WHEN_PAINTED"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

// One side's figures, one of each per run.
struct SideRuns {
    std::vector<double> time, rss, timeToExit, rssToExit;
};
struct PairedRuns {
    SideRuns program, other;
};

// Both programs once per repetition, alternating which goes first, after one warming run each.
std::optional<PairedRuns> runPairedChildren(benchmark::State &state, const char *program,
                                            const QProcessEnvironment &environment, const char *other,
                                            const QProcessEnvironment &otherEnvironment)
{
    if (!runUntilPainted(program, environment) || !runUntilPainted(other, otherEnvironment)) {
        state.SkipWithError("a start-up run failed");
        return std::nullopt;
    }
    // Both sides once per repetition, the order alternating; each keeps all of its figures.
    PairedRuns runs;
    const auto side = [](const char *which, const QProcessEnvironment &env, SideRuns &into) {
        return [which, &env, &into]() -> std::optional<double> {
            const std::optional<ChildRun> run = runUntilPainted(which, env);
            if (!run)
                return std::nullopt;
            into.time.push_back(run->seconds);
            into.rss.push_back(run->peakRssMb);
            into.timeToExit.push_back(run->secondsToExit);
            into.rssToExit.push_back(run->peakRssToExitMb);
            return run->seconds;
        };
    };
    if (!runRotated(state, {side(program, environment, runs.program), side(other, otherEnvironment, runs.other)},
                    "a start-up run failed"))
        return std::nullopt;
    state.counters["ratio"] = median(runs.program.time) / median(runs.other.time);
    return runs;
}

QString xDisplay()
{
    const QString named = qEnvironmentVariable("HALVORIX_BENCH_DISPLAY");
    return named.isEmpty() ? qEnvironmentVariable("DISPLAY") : named;
}

// Against the bare window; the bare window showing one line of text (a bare window draws no
// text, so it never loads the system's font list, which any window with text does); and the fair
// floor, a window built in code with what the program's first frame shows.
enum class Against { Bare, Text, Floor };

void BM_StartUp(benchmark::State &state, bool onX, Against against)
{
    const QString display = onX ? xDisplay() : QString();
    if (onX && display.isEmpty()) {
        state.SkipWithError("no X display (bench/run.sh starts Xvfb when none is set)");
        return;
    }
    const QProcessEnvironment environment =
        paintedEnvironment(onX ? QStringLiteral("xcb") : QStringLiteral("offscreen"), display);
    const char *baseline = against == Against::Bare   ? HALVORIX_BASELINE_PATH
                           : against == Against::Text ? HALVORIX_BASELINE_PATH " --text"
                                                      : HALVORIX_BASELINE_PATH " --floor";
    const std::optional<PairedRuns> runs = runPairedChildren(state, HALVORIX_APP_PATH, environment, baseline, environment);
    if (!runs)
        return;
    const QString group = QStringLiteral("3. Start-up, %1").arg(onX ? QStringLiteral("on an X display (%1)").arg(display)
                                                                     : QStringLiteral("offscreen"));
    const QString name = against == Against::Bare   ? QStringLiteral("bare QMainWindow")
                         : against == Against::Text ? QStringLiteral("bare QMainWindow with one label")
                                                    : QStringLiteral("reference floor (menus, start page, status bar)");
    const std::optional<double> timeTarget = against == Against::Bare    ? std::optional<double>(1.3)
                                             : against == Against::Floor ? std::optional<double>(1.1)
                                                                         : std::nullopt;
    // The time is the first frame's; the whole run to the process's end adds what each side does
    // after it (the program's checks started then, the teardown). The memory is the start-up
    // run's peak, what the process holds at its highest; the first frame's is shown beside it.
    const QString toExit = QStringLiteral("to the process's end: %1 ms against %2 ms")
                               .arg(median(runs->program.timeToExit) * 1e3, 0, 'f', 2)
                               .arg(median(runs->other.timeToExit) * 1e3, 0, 'f', 2);
    const QString atFirstFrame = QStringLiteral("at the first frame: %1 MB against %2 MB")
                                     .arg(median(runs->program.rss), 0, 'f', 2)
                                     .arg(median(runs->other.rss), 0, 'f', 2);
    const QString where = onX ? QStringLiteral("on X") : QStringLiteral("offscreen");
    if (against == Against::Floor) {
        addSummary({group, {}, median(runs->program.time) * 1e3, median(runs->other.time) * 1e3, QStringLiteral("ms"), 1.1, {}},
                   QStringLiteral("first frame / reference floor, %1").arg(where));
        // The floor of the memory row: what the program holds beyond the reference floor's.
        addSummary({group, {}, median(runs->program.rssToExit), median(runs->other.rssToExit), QStringLiteral("MB"), {}, {}},
                   QStringLiteral("peak RSS / reference floor, %1").arg(where));
    }
    if (against == Against::Bare)
        addSummary({group, {}, median(runs->program.rssToExit), median(runs->other.rssToExit), QStringLiteral("MB"), 1.25, {}},
                   QStringLiteral("peak RSS / bare window, %1").arg(where));
    addFigure({group, QStringLiteral("start to first painted frame / %1").arg(name), median(runs->program.time) * 1e3,
               median(runs->other.time) * 1e3, QStringLiteral("ms"), timeTarget, toExit});
    addFigure({group, QStringLiteral("peak RSS of the start-up run / %1").arg(name), median(runs->program.rssToExit),
               median(runs->other.rssToExit), QStringLiteral("MB"),
               against == Against::Bare ? std::optional<double>(1.25) : std::nullopt, atFirstFrame});
}
BENCHMARK_CAPTURE(BM_StartUp, offscreen, false, Against::Bare)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, offscreen_text, false, Against::Text)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, offscreen_floor, false, Against::Floor)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, x_display, true, Against::Bare)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, x_display_text, true, Against::Text)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, x_display_floor, true, Against::Floor)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);

// A home folder holding a history of `mb` megabytes (0: one record) as ~/halvorix.txt.
QString homeWithHistory(int mb)
{
    const QString home = bigFileFolder() + QStringLiteral("/home-%1mb").arg(mb);
    QDir().mkpath(home + QStringLiteral("/.config"));
    const QString target = home + QStringLiteral("/halvorix.txt");
    QFile::remove(target);
    const QString source = mb == 0 ? oneRecordHistory() : bigHistory(mb);
    // A second name for the same file when the system allows one; the start-up only reads it.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        QFile::copy(source, target);
    return home;
}

QProcessEnvironment environmentWithHome(const QString &home)
{
    QProcessEnvironment environment = paintedEnvironment(QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    return environment;
}

void BM_StartUpWithHistory(benchmark::State &state, int mb)
{
    const QProcessEnvironment big = environmentWithHome(homeWithHistory(mb));
    const QProcessEnvironment small = environmentWithHome(homeWithHistory(0));
    const std::optional<PairedRuns> runs = runPairedChildren(state, HALVORIX_APP_PATH, big, HALVORIX_APP_PATH, small);
    if (!runs)
        return;
    const QString group = QStringLiteral("6a. Start-up with a big history (offscreen)");
    // The whole run to the process's end: what the history costs after the first frame counts too.
    addFigure({group, QStringLiteral("%1 MB history: start-up run to its end / one-record history").arg(mb, 3),
               median(runs->program.timeToExit) * 1e3, median(runs->other.timeToExit) * 1e3, QStringLiteral("ms"), 1.1, {}});
    addFigure({group, QStringLiteral("%1 MB history: peak RSS growth over one-record history / %2 MB allowed")
                          .arg(mb, 3).arg(kHistoryMemoryAllowanceMb),
               std::max(0.0, median(runs->program.rssToExit) - median(runs->other.rssToExit)), kHistoryMemoryAllowanceMb,
               QStringLiteral("MB"), 1.0, {}});
}

void BM_StartUpWithLog(benchmark::State &state)
{
    const QProcessEnvironment big = environmentWithHome(homeWithLog(kLogSizeMb));
    const QProcessEnvironment none = environmentWithHome(homeWithLog(0));
    const std::optional<PairedRuns> runs = runPairedChildren(state, HALVORIX_APP_PATH, big, HALVORIX_APP_PATH, none);
    if (!runs)
        return;
    const QString group = QStringLiteral("6c. Start-up with a long verification log (offscreen)");
    addFigure({group, QStringLiteral("%1 MB log: start-up run to its end / no log").arg(kLogSizeMb),
               median(runs->program.timeToExit) * 1e3, median(runs->other.timeToExit) * 1e3, QStringLiteral("ms"), 1.1, {}});
    addFigure({group, QStringLiteral("%1 MB log: peak RSS over the run / no log").arg(kLogSizeMb), median(runs->program.rssToExit),
               median(runs->other.rssToExit), QStringLiteral("MB"), 1.1, {}});
}
BENCHMARK(BM_StartUpWithLog)->Iterations(std::min(repetitions(), 11))->UseManualTime()->Unit(benchmark::kMillisecond);

const bool registered = [] {
    for (const int mb : kHistorySizesMb)
        benchmark::RegisterBenchmark(QStringLiteral("BM_StartUpWithHistory/%1MB").arg(mb).toStdString().c_str(),
                                     BM_StartUpWithHistory, mb)
            ->Iterations(std::min(repetitions(), 11))->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
