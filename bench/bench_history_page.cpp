// The history page with a history of a million records: the History button until the device
// list is filled (less the button's deliberate one-second pause), and Filter by one device until
// its records are listed, each against the 100 ms allowed. Every History press finds the file
// changed since the last (its time is set anew), so each one makes the index again, as the first
// press after a start or a write does; the Filter presses answer from that index.
#include "BenchApp.h"
#include "BenchHistoryFiles.h"
#include "PauseMeter.h"

#include "history/HistoryIndex.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace {

constexpr int kRecords = 1'000'000;
constexpr double kAllowedMs = 100;

const QString &millionRecords()
{
    static const QString path = writeHistory(QStringLiteral("million.txt"), 0, kRecords);
    return path;
}

// Runs the event loop until the page has shown its walk of the file, or a generous limit passes.
bool waitForScan(HistoryPage &page)
{
    QEventLoop loop;
    bool shown = false;
    const auto done = QObject::connect(&page, &HistoryPage::historyScanned, &loop, [&] {
        shown = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(done);
    return shown;
}

// The seconds from `start` until the window has painted what the walk showed, less the pauses.
std::optional<double> untilShown(BenchApp &app, BenchClock::time_point start)
{
    if (!waitForScan(app.controller->history()))
        return std::nullopt;
    const BenchClock::time_point painted = app.paintedAfter(BenchClock::now());
    return std::chrono::duration<double>(painted - start).count() - pausedSeconds();
}

void BM_HistoryPage(benchmark::State &state)
{
    BenchApp &app = sharedApp();
    HistoryPage &page = app.controller->history();
    ModuleSession &session = app.controller->session();
    const SessionFiles home = session.files();
    const QString path = millionRecords();
    session.setFiles({home.hexFile, path});

    const auto pressHistory = [&]() -> std::optional<double> {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime))
            return std::nullopt;
        file.close();
        settleWindow();
        resetPauseMeter();
        const BenchClock::time_point start = BenchClock::now();
        page.doHistory(page.btnRefresh2.widget());
        const std::optional<double> shown = untilShown(app, start);
        return shown && page.filter().items().size() > 1 ? shown : std::nullopt;
    };
    int device = 0;
    const auto pressFilter = [&]() -> std::optional<double> {
        page.filter().cbDeviceID.selectItemAtIndex(1 + device++ % 2);
        settleWindow();
        resetPauseMeter();
        const BenchClock::time_point start = BenchClock::now();
        page.doFilter(page.btnFilter.widget());
        const std::optional<double> shown = untilShown(app, start);
        return shown && page.rows().count() > 0 ? shown : std::nullopt;
    };
    std::vector<double> history, filter, walks;
    for (auto _ : state) {
        const std::optional<double> opened = pressHistory();
        const std::optional<double> filtered = opened ? pressFilter() : std::nullopt;
        if (!filtered) {
            state.SkipWithError("the history page did not show its list");
            break;
        }
        history.push_back(*opened);
        filter.push_back(*filtered);
        state.SetIterationTime(*opened);
        // The walk that makes the index, alone: what runs during the pause.
        const BenchClock::time_point start = BenchClock::now();
        if (HistoryIndex::build(path))
            walks.push_back(secondsSince(start));
    }
    page.doBack(page.btnBack.widget());
    session.setFiles(home);
    if (history.empty())
        return;
    state.counters["ratio"] = median(history) * 1e3 / kAllowedMs;
    const QString group = QStringLiteral("4d. The history page with %1 records").arg(kRecords);
    const QString note = QStringLiteral("the walk that makes the index alone: %1 ms, off the main thread during the pause")
                             .arg(median(walks) * 1e3, 0, 'f', 1);
    const Figure opened{group, QStringLiteral("History button to the device list painted, less the pause / %1 ms allowed")
                                   .arg(kAllowedMs),
                        median(history) * 1e3, kAllowedMs, QStringLiteral("ms"), 1.0, note};
    const Figure filtered{group, QStringLiteral("Filter to the device's records painted / %1 ms allowed").arg(kAllowedMs),
                          median(filter) * 1e3, kAllowedMs, QStringLiteral("ms"), 1.0, {}};
    addFigure(opened);
    addFigure(filtered);
    addSummary(opened, QStringLiteral("History button to the device list, 10^6 records, less the pause / allowed"));
    addSummary(filtered, QStringLiteral("Filter, 10^6 records / allowed"));
}
BENCHMARK(BM_HistoryPage)->Iterations(std::min(repetitions(), 7))->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
