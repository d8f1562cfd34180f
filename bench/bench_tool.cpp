// The command-line tool against the floor of its work, each a whole process from its start to
// its end (the small measuring process runs it, its output discarded): `history --csv` of a
// million records against `cat` of the same file, `read` and the tool's start alone against the
// simulator's read alone.
#include "BenchHistoryFiles.h"
#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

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

void BM_ToolCsv(benchmark::State &state)
{
    const QString home = bigFileFolder() + QStringLiteral("/home-csv");
    QDir().mkpath(home);
    const QString history = home + QStringLiteral("/halvorix.txt");
    if (!QFile::exists(history))
        QFile::copy(writeHistory(QStringLiteral("csv.txt"), 0, kCsvRecords), history);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    pairChildren(state, {QStringLiteral(HALVORIX_CLI_PATH), QStringLiteral("history"), QStringLiteral("--csv")},
                 {QStringLiteral("/bin/cat"), history}, environment, QStringLiteral("12. The command-line tool"),
                 QStringLiteral("history --csv, %1 records / cat of the file").arg(kCsvRecords),
                 QStringLiteral("halvorix-cli history --csv, 10^6 records / cat of the file"), 20);
}
BENCHMARK(BM_ToolCsv)->Iterations(std::min(repetitions(), 11))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ToolRead(benchmark::State &state)
{
    // The benchmark's scratch home: HOME, the simulator's state and the programmer path.
    pairChildren(state, {QStringLiteral(HALVORIX_CLI_PATH), QStringLiteral("read")},
                 {QStringLiteral(HALVORIX_SIM_PATH), QStringLiteral("/PPIC16F883"), QStringLiteral("-GE0-7F")},
                 QProcessEnvironment::systemEnvironment(), QStringLiteral("12. The command-line tool"),
                 QStringLiteral("read / the simulator's read alone"),
                 QStringLiteral("halvorix-cli read / the simulator's read alone"), 2.5);
}
BENCHMARK(BM_ToolRead)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);

// The tool's start alone (Qt Core loaded and relocated, the command line parsed), the floor under
// every command: it takes no lock and runs no programmer.
void BM_ToolStart(benchmark::State &state)
{
    pairChildren(state, {QStringLiteral(HALVORIX_CLI_PATH), QStringLiteral("--version")},
                 {QStringLiteral(HALVORIX_SIM_PATH), QStringLiteral("/PPIC16F883"), QStringLiteral("-GE0-7F")},
                 QProcessEnvironment::systemEnvironment(), QStringLiteral("12. The command-line tool"),
                 QStringLiteral("--version (its start alone) / the simulator's read alone"), {}, 0);
}
BENCHMARK(BM_ToolStart)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
