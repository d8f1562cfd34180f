// The command-line tool against the floor of its work, each a whole process from its start to
// its end (the small measuring process runs it, its output discarded): `history --csv` of a
// million records against `cat` of the same file, `read` and the tool's start alone against the
// simulator's read alone and against their floor on Qt Core (bench/baseline_tool.cpp).
#include "BenchHistoryFiles.h"
#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kCsvRecords = 1'000'000;

std::optional<double> runMeasured(const QStringList &command, const QProcessEnvironment &environment)
{
    QProcess measure;
    measure.setProcessEnvironment(environment);
    measure.start(QStringLiteral(HALVORIX_SPAWN_MEASURE_PATH), command);
    if (!measure.waitForFinished(120000) || measure.exitStatus() != QProcess::NormalExit || measure.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> words = measure.readAllStandardOutput().simplified().split(' ');
    return words.size() == 2 ? std::optional(words[0].toDouble()) : std::nullopt;
}

void pairChildren(benchmark::State &state, const QStringList &tool, const QStringList &floor,
                  const QProcessEnvironment &environment, const QString &group, const QString &name,
                  const QString &summary, double target)
{
    const auto side = [&environment](const QStringList &command) {
        return [&environment, command] { return runMeasured(command, environment); };
    };
    if (!side(tool)() || !side(floor)()) { // one of each to warm up
        state.SkipWithError("the tool or its floor did not run");
        return;
    }
    const PairedMedians m = runPaired(state, side(tool), side(floor));
    if (!m.ok)
        return;
    const Figure figure{group, name, m.measured * 1e3, m.baseline * 1e3, QStringLiteral("ms"),
                        target > 0 ? std::optional(target) : std::nullopt, {}};
    addFigure(figure);
    if (!summary.isEmpty())
        addSummary(figure, summary);
}

// Puts the file's pages in the page cache as a file read back from the disk has them: written
// out, let go and read once. A file just written is cached in pieces as large as the kernel
// could make them at the time, and `cat` of it took 6 to 13 ms from one run to the next.
bool settleInCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    std::vector<char> buffer(1 << 20);
    for (ssize_t n; ok && (n = ::read(fd, buffer.data(), buffer.size())) != 0;)
        ok = n > 0;
    ::close(fd);
    return ok;
}

void BM_ToolCsv(benchmark::State &state)
{
    const QString home = bigFileFolder() + QStringLiteral("/home-csv");
    QDir().mkpath(home);
    const QString history = home + QStringLiteral("/halvorix.txt");
    static const bool settled = writeHistory(QStringLiteral("home-csv/halvorix.txt"), 0, kCsvRecords).size() > 0
                                && settleInCache(history);
    if (!settled) {
        state.SkipWithError("the history file could not be made");
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    pairChildren(state, {QStringLiteral(HALVORIX_CLI_PATH), QStringLiteral("history"), QStringLiteral("--csv")},
                 {QStringLiteral("/bin/cat"), history}, environment, QStringLiteral("12. The command-line tool"),
                 QStringLiteral("history --csv, %1 records / cat of the file").arg(kCsvRecords),
                 QStringLiteral("halvorix-cli history --csv, 10^6 records / cat of the file"), 20);
}
BENCHMARK(BM_ToolCsv)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);

const QStringList kSimulatorRead{QStringLiteral(HALVORIX_SIM_PATH), QStringLiteral("/PPIC16F883"), QStringLiteral("-GE0-7F")};

// The commands in turn, each repetition starting with the next one; the median time of each, in ms.
std::optional<std::vector<double>> rotateChildren(benchmark::State &state, const std::vector<QStringList> &commands)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::vector<Side> sides;
    for (const QStringList &command : commands) {
        if (!runMeasured(command, environment)) { // one of each to warm up
            state.SkipWithError("the tool or its floor did not run");
            return std::nullopt;
        }
        sides.push_back([command, environment] { return runMeasured(command, environment); });
    }
    const std::optional<std::vector<std::vector<double>>> times = runRotated(state, sides, "the tool or its floor did not run");
    if (!times)
        return std::nullopt;
    std::vector<double> medians;
    for (const std::vector<double> &side : *times)
        medians.push_back(median(side) * 1e3);
    state.counters["ratio"] = medians[0] / medians.back();
    return medians;
}

// The tool's read against the simulator's read alone, and against the floor of that work: a
// program that starts Qt Core, runs the simulator's read and waits for it (any read on Qt Core).
// The benchmark's scratch home: HOME, the simulator's state and the programmer path.
void BM_ToolRead(benchmark::State &state)
{
    QStringList floor{QStringLiteral(HALVORIX_BASELINE_TOOL_PATH)};
    floor += kSimulatorRead;
    const auto m = rotateChildren(state, {{QStringLiteral(HALVORIX_CLI_PATH), QStringLiteral("read")}, floor, kSimulatorRead});
    if (!m)
        return;
    const QString group = QStringLiteral("12. The command-line tool");
    const QString unit = QStringLiteral("ms");
    const Figure read{group, QStringLiteral("read / the simulator's read alone"), (*m)[0], (*m)[2], unit, 2.5, {}};
    addFigure(read);
    addSummary(read, QStringLiteral("halvorix-cli read / the simulator's read alone"));
    const Figure overFloor{group, QStringLiteral("read / Qt Core started and the simulator's read (the floor of that work)"),
                           (*m)[0], (*m)[1], unit, {}, {}};
    addFigure(overFloor);
    addSummary(overFloor, QStringLiteral("halvorix-cli read / its floor: Qt Core started, the simulator's read"));
    const Figure floorAlone{group, QStringLiteral("that floor / the simulator's read alone"), (*m)[1], (*m)[2], unit, {}, {}};
    addFigure(floorAlone);
    addSummary(floorAlone, QStringLiteral("that floor (Qt Core started, the simulator's read) / the simulator's read alone"));
}
BENCHMARK(BM_ToolRead)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);

// The tool's start alone (Qt Core loaded and relocated, the command line parsed), the floor under
// every command: it takes no lock and runs no programmer. Against a program that only starts Qt
// Core, and the simulator's read alone.
void BM_ToolStart(benchmark::State &state)
{
    const auto m = rotateChildren(state, {{QStringLiteral(HALVORIX_CLI_PATH), QStringLiteral("--version")},
                                          {QStringLiteral(HALVORIX_BASELINE_TOOL_PATH)}, kSimulatorRead});
    if (!m)
        return;
    const QString group = QStringLiteral("12. The command-line tool");
    const QString unit = QStringLiteral("ms");
    addFigure({group, QStringLiteral("--version (its start alone) / the simulator's read alone"), (*m)[0], (*m)[2], unit, {}, {}});
    addFigure({group, QStringLiteral("--version / a program that only starts Qt Core"), (*m)[0], (*m)[1], unit, {}, {}});
}
BENCHMARK(BM_ToolStart)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
