// The history file at 500 MB beside small ones: the list, the name lookup and restore's record
// lookup against the same call on a one-record history and on a history holding just the 300
// listed records, and the peak memory each adds; adding a record at the top of a 100 MB and a
// 500 MB history against writing a new file of that size, syncing it and renaming it over the
// old one (what the atomic replace costs at the least).
#include "BenchApp.h"
#include "BenchHistoryFiles.h"
#include "history/HistoryFile.h"
#include "history/HistoryListing.h"
#include "history/HistoryRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kReadMb = 500;
constexpr int kInsertMb[] = {100, 500};
constexpr int kCallsPerTurn = 20;  // a read takes tens of microseconds: one turn times this many
constexpr double kMemoryAllowanceMb = kHistoryMemoryAllowanceMb;

struct ReadCall {
    const char *name;
    std::function<bool(const QString &)> call; // false when the result is not what it should be
};

const ReadCall kReadCalls[] = {
    {"loadHistoryListing",
     [](const QString &path) {
         const Listing listing = loadHistoryListing(path, kNewestSerial);
         return !listing.entries.isEmpty() && listing.ampName;
     }},
    {"ampNameFromFile", [](const QString &path) { return ampNameFromFile(path, kNewestSerial).has_value(); }},
    {"restoreFieldsFromFile", [](const QString &path) { return restoreFieldsFromFile(path, 0).has_value(); }},
};

void BM_HistoryRead(benchmark::State &state, int callIndex, bool againstListedRecords)
{
    const ReadCall &read = kReadCalls[callIndex];
    const QString big = bigHistory(kReadMb);
    const QString small = againstListedRecords ? writeHistory(QStringLiteral("listed.txt"), 0, kMaxListedRecords)
                                               : writeHistory(QStringLiteral("one.txt"), 0, 1);
    const auto turn = [&](const QString &path) -> std::optional<double> {
        const BenchClock::time_point start = BenchClock::now();
        for (int i = 0; i < kCallsPerTurn; ++i)
            if (!read.call(path))
                return std::nullopt;
        return secondsSince(start) / kCallsPerTurn;
    };
    const PairedMedians m = runPaired(state, [&] { return turn(big); }, [&] { return turn(small); });
    if (!m.ok)
        return;
    const QString group = QStringLiteral("4a. History reading, %1 MB history").arg(kReadMb);
    const QString against = againstListedRecords ? QStringLiteral("its 300 listed records alone")
                                                 : QStringLiteral("a one-record history");
    addFigure({group, QStringLiteral("%1 / %2").arg(QLatin1String(read.name), against), m.measured * 1e6,
               m.baseline * 1e6, QStringLiteral("us"), 1.1, {}});
    if (againstListedRecords)
        return;
    double worst = 0;
    for (int i = 0; i < 3; ++i) {
        const std::optional<double> grown = peakGrowthMb([&] { return read.call(big); });
        if (!grown)
            return;
        worst = std::max(worst, *grown);
    }
    addFigure({group, QStringLiteral("%1: peak memory growth / %2 MB allowed").arg(QLatin1String(read.name)).arg(kMemoryAllowanceMb),
               worst, kMemoryAllowanceMb, QStringLiteral("MB"), 1.0, {}});
}

// Reads the file from its start until `lines` lines have been read (the least the listing's
// 300 records take), or the whole file when `lines` is 0.
std::optional<double> readLines(const QString &path, int lines)
{
    const BenchClock::time_point start = BenchClock::now();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray text;
    if (lines == 0) {
        text = file.readAll();
    } else {
        int seen = 0;
        while (seen < lines) {
            const QByteArray block = file.read(64 * 1024);
            if (block.isEmpty())
                break;
            text += block;
            seen += int(block.count('\n'));
        }
    }
    if (text.isEmpty())
        return std::nullopt;
    return secondsSince(start);
}

// The listing of a big history against its floor (reading its first 300 lines) and against
// reading the whole file, the three taken in turn in each repetition, in a rotating order.
void BM_ListingFloors(benchmark::State &state, int mb)
{
    const QString path = bigHistory(mb);
    const auto listing = [&]() -> std::optional<double> {
        const BenchClock::time_point start = BenchClock::now();
        const Listing listed = loadHistoryListing(path, kNewestSerial);
        if (listed.entries.isEmpty())
            return std::nullopt;
        return secondsSince(start);
    };
    const std::optional<std::vector<std::vector<double>>> rotated = runRotated(state, {
        listing, [&] { return readLines(path, kMaxListedRecords); }, [&] { return readLines(path, 0); }}, "a listing or a read failed");
    if (!rotated)
        return;
    const std::vector<std::vector<double>> &times = *rotated;
    const double listed = median(times[0]);
    state.counters["ratio"] = listed / median(times[1]);
    const QString group = QStringLiteral("4c. History listing against reading the file");
    addFigure({group, QStringLiteral("%1 MB: loadHistoryListing / reading its first 300 lines (floor)").arg(mb, 3),
               listed * 1e3, median(times[1]) * 1e3, QStringLiteral("ms"), 1.2, {}});
    addFigure({group, QStringLiteral("%1 MB: loadHistoryListing / reading the whole file").arg(mb, 3), listed * 1e3,
               median(times[2]) * 1e3, QStringLiteral("ms"), 1.0, {}});
}

// Writes `bytes` bytes as a new file beside `over`, syncs its data and renames it over `over`.
std::optional<double> writeSyncRename(const QString &over, qint64 bytes)
{
    static const QByteArray block = recordsBlock(10'000).leftJustified(1 << 20, 'x', true);
    const BenchClock::time_point start = BenchClock::now();
    const QByteArray temp = QFile::encodeName(over + QStringLiteral(".new"));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::nullopt;
    bool ok = true;
    for (qint64 left = bytes; ok && left > 0;) {
        const qint64 n = std::min<qint64>(left, block.size());
        ok = ::write(fd, block.constData(), size_t(n)) == n;
        left -= n;
    }
    ok = ok && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), QFile::encodeName(over).constData()) == 0;
    if (!ok)
        return std::nullopt;
    return secondsSince(start);
}

void BM_HistoryInsertion(benchmark::State &state, int mb)
{
    const QString path = bigHistory(mb);
    const QString replaced = bigFileFolder() + QStringLiteral("/replaced-%1mb.bin").arg(mb);
    const QString record = QString::fromLatin1(kDefaultRecord);
    const auto insertion = [&]() -> std::optional<double> {
        const BenchClock::time_point start = BenchClock::now();
        const InsertOutcome outcome = insertRecordAtTop(path, record);
        if (!outcome.ok()) {
            std::fprintf(stderr, "insertRecordAtTop: %s\n", qPrintable(outcome.error));
            return std::nullopt;
        }
        return secondsSince(start);
    };
    const auto replace = [&] { return writeSyncRename(replaced, QFileInfo(path).size() + record.size()); };
    const PairedMedians m = runPaired(state, insertion, replace);
    QFile::remove(replaced);
    if (!m.ok)
        return;
    addFigure({QStringLiteral("4b. History insertion"),
               QStringLiteral("%1 MB: insertRecordAtTop / writing, syncing and renaming a new file").arg(mb, 3),
               m.measured * 1e3, m.baseline * 1e3, QStringLiteral("ms"), 1.3, {}});
}

// The big files take long enough that fewer repetitions give a steady median.
int repetitionsFor(int mb) { return mb >= 500 ? std::min(repetitions(), 7) : std::min(repetitions(), 9); }

const bool registered = [] {
    for (int call = 0; call < int(std::size(kReadCalls)); ++call)
        for (const bool againstListed : {false, true})
            benchmark::RegisterBenchmark(QStringLiteral("BM_HistoryRead/%1/%2")
                                             .arg(QLatin1String(kReadCalls[call].name),
                                                  againstListed ? QStringLiteral("listed") : QStringLiteral("one"))
                                             .toStdString()
                                             .c_str(),
                                         BM_HistoryRead, call, againstListed)
                ->Iterations(repetitions())->UseManualTime()->Unit(benchmark::kMicrosecond);
    for (const int mb : kHistorySizesMb)
        benchmark::RegisterBenchmark(QStringLiteral("BM_ListingFloors/%1MB").arg(mb).toStdString().c_str(),
                                     BM_ListingFloors, mb)
            ->Iterations(repetitionsFor(mb))->UseManualTime()->Unit(benchmark::kMillisecond);
    for (const int mb : kInsertMb)
        benchmark::RegisterBenchmark(QStringLiteral("BM_HistoryInsertion/%1MB").arg(mb).toStdString().c_str(),
                                     BM_HistoryInsertion, mb)
            ->Iterations(repetitionsFor(mb))->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
