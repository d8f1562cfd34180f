// The read and update cycles in the real window, each beside the part of it that is not the
// program's own cost: the simulator's read run alone, and writing the hex file once.
#include "BenchApp.h"
#include "PauseMeter.h"

#include "base/BuildOptions.h"
#include "history/TextFile.h"

#include <QProcess>

namespace {

const QStringList kReadArguments{QStringLiteral("/PPIC16F883"), QStringLiteral("-GE0-7F")};

std::optional<double> simulatorReadAlone()
{
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    const BenchClock::time_point start = BenchClock::now();
    sim.start(QStringLiteral(HALVORIX_SIM_PATH), kReadArguments, QIODevice::ReadOnly);
    if (!sim.waitForFinished(15000) || sim.readAll().isEmpty())
        return std::nullopt;
    return secondsSince(start);
}

void BM_ReadCycle(benchmark::State &state)
{
    BenchApp &app = sharedApp();
    if (!app.connect() || !simulatorReadAlone()) { // one of each to warm up
        state.SkipWithError("the window did not connect");
        return;
    }
    app.connectPhases.clear();
    // The baseline starts on the same settled window, so neither side pays for the other's repaints.
    const auto readAlone = [] { settleWindow(); return simulatorReadAlone(); };
    const PairedMedians m = runPaired(state, [&] { return app.connect(); }, readAlone);
    if (!m.ok)
        return;
    const auto phase = [&](double ConnectPhases::*part) {
        std::vector<double> values;
        for (const ConnectPhases &phases : app.connectPhases)
            values.push_back(phases.*part);
        return QString::number(median(values) * 1e3, 'f', 2);
    };
    addFigure({QStringLiteral("1. Read cycle"), QStringLiteral("doConnect to \"Connected\" / simulator read alone"),
               m.measured * 1e3, m.baseline * 1e3, QStringLiteral("ms"), 1.05,
               QStringLiteral("medians, ms: to the run's start %1, to its output %2, to its end seen %3, judging %4")
                   .arg(phase(&ConnectPhases::toRunStart), phase(&ConnectPhases::toOutput),
                        phase(&ConnectPhases::toExitSeen), phase(&ConnectPhases::judging))});
}
BENCHMARK(BM_ReadCycle)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);

// Common mode with tube type 1 on every tube, so the factory settings pass validation.
void prepareForSave(HalvorixAppDelegate &c)
{
    c.btnIndBCAP.setState(0);
    c.btnIndBCI.setState(0);
    for (ComboBox *type : c.cbTubeType)
        type->selectItemAtIndex(1);
}

void BM_UpdateCycle(benchmark::State &state)
{
    BenchApp &app = sharedApp();
    StampingController &c = *app.controller;
    if (!app.connect()) {
        state.SkipWithError("the window did not connect");
        return;
    }
    std::vector<double> pauses;
    const auto save = [&]() -> std::optional<double> {
        prepareForSave(c);
        c.txtMessage.setStringValue(QString());
        const int before = c.runsStarted;
        resetPauseMeter();
        const BenchClock::time_point start = BenchClock::now();
        c.doSave(c.btnSave.widget());
        if (c.runsStarted == before)
            return std::nullopt; // refused: see app.alerts
        // The pause comes before the run starts; only its measured length is taken off.
        const double paused = pausedSeconds();
        const double elapsed = std::chrono::duration<double>(c.runStarted - start).count() - paused;
        pauses.push_back(paused);
        if (!app.waitForRun())
            return std::nullopt;
        return elapsed;
    };
    const auto writeHexOnce = [&]() -> std::optional<double> {
        const QByteArray hex = c.load2string(1).toUtf8();
        const QString path = c.session().files().hexFile;
        const BenchClock::time_point start = BenchClock::now();
        if (!writeFileAtomically(path, hex))
            return std::nullopt;
        return secondsSince(start);
    };
    const PairedMedians m = runPaired(state, save, writeHexOnce);
    c.session().stopWaiting(); // keep the refresh timer from reading again
    if (!m.ok)
        return;
    addFigure({QStringLiteral("2. Update cycle"), QStringLiteral("doSave to programming run / writing the hex file once"),
               m.measured * 1e3, m.baseline * 1e3, QStringLiteral("ms"), {},
               QStringLiteral("absolute median %1 ms; pause measured (median %2 ms) and subtracted")
                   .arg(m.measured * 1e3, 0, 'f', 2)
                   .arg(median(pauses) * 1e3, 0, 'f', 1)});
}
BENCHMARK(BM_UpdateCycle)->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
