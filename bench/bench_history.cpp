// The history file at 500 MB beside small ones: the list, the name lookup and restore's record
// lookup against the same call on a one-record history and on a history holding just the 300
// listed records, and the peak memory each adds; adding a record at the top of a 100 MB and a
// 500 MB history against writing a new file of that size, syncing it and renaming it over the
// old one (what the atomic replace costs at the least).
#include "BenchApp.h"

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
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

constexpr int kReadMb = 500;
constexpr int kInsertMb[] = {100, 500};
constexpr int kCallsPerTurn = 20;  // a read takes tens of microseconds: one turn times this many
constexpr double kMemoryAllowanceMb = 8;

// The first record of every generated history; the lookups search for its serial number.
const QString kNewestSerial = QStringLiteral("10000");

// A folder on disk for the big files: the temporary folder unless it is small or in memory,
// else beside the benchmark program. Removed when the program ends.
const QString &bigFileFolder()
{
    static QTemporaryDir dir([] {
        const QString temp = QDir::tempPath();
        const QStorageInfo storage(temp);
        const bool fits = storage.bytesAvailable() > qint64(4) * 1024 * 1024 * 1024;
        const bool inMemory = storage.fileSystemType() == "tmpfs" || storage.fileSystemType() == "ramfs";
        const QString base = fits && !inMemory ? temp : QCoreApplication::applicationDirPath();
        return base + QStringLiteral("/halvorix-bench-XXXXXX");
    }());
    if (!dir.isValid())
        qFatal("cannot make a folder for the big history files");
    static const QString path = dir.path();
    return path;
}

QByteArray recordsBlock(int count)
{
    QByteArray block;
    for (int n = 0; n < count; ++n)
        block += QStringLiteral("2026-%1-%2 10:%3:00 +0000|%4|3|Amp %5|Notes for réglage %6|120|120|120|120|100|"
                                "100|100|100|40|400|2|100|1234|666|1|0|2|0\n")
                     .arg(n % 12 + 1, 2, 10, QLatin1Char('0'))
                     .arg(n % 28 + 1, 2, 10, QLatin1Char('0'))
                     .arg(n % 60, 2, 10, QLatin1Char('0'))
                     .arg(10000 + n % 5000)
                     .arg(n % 97)
                     .arg(n)
                     .toUtf8();
    return block;
}

QString writeHistory(const QString &name, qint64 bytes, int records = 0)
{
    const QString path = bigFileFolder() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    if (records > 0) {
        file.write(recordsBlock(records));
    } else {
        // Varied records; the block repeats below its first 60,000 lines.
        const QByteArray block = recordsBlock(60'000);
        while (file.size() < bytes)
            file.write(block);
    }
    if (!file.flush())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The history of `mb` megabytes, made once.
QString bigHistory(int mb)
{
    static std::map<int, QString> made;
    if (auto found = made.find(mb); found != made.end())
        return found->second;
    return made[mb] = writeHistory(QStringLiteral("history-%1mb.txt").arg(mb), qint64(mb) * 1024 * 1024);
}

// The kilobytes of a /proc/self/status field ("VmRSS", "VmHWM"), or -1.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// How much the peak memory of the process grows during one call, in MB (or nothing when the
// system cannot reset its peak figure).
std::optional<double> peakGrowthMb(const std::function<bool()> &call)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return std::nullopt;
    clear.close();
    const qint64 before = statusKb("VmRSS:");
    if (!call())
        return std::nullopt;
    return double(statusKb("VmHWM:") - before) / 1024;
}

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
    for (const int mb : kInsertMb)
        benchmark::RegisterBenchmark(QStringLiteral("BM_HistoryInsertion/%1MB").arg(mb).toStdString().c_str(),
                                     BM_HistoryInsertion, mb)
            ->Iterations(repetitionsFor(mb))->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
