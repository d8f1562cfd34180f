// The history file at 1, 10 and 100 MB: building the list beside reading the file, and adding
// a record at the top beside copying the file, plainly and with the data synced to disk as the
// atomic replace does.
#include "BenchApp.h"

#include "history/HistoryFile.h"
#include "history/HistoryListing.h"
#include "history/HistoryRecord.h"

#include <QDir>
#include <QFile>
#include <map>
#include <unistd.h>

namespace {

constexpr int kSizesMb[] = {1, 10, 100};

// A history file of at least `mb` megabytes, made once: records of varied serials and names.
QString historyFile(int mb)
{
    static std::map<int, QString> made;
    if (auto found = made.find(mb); found != made.end())
        return found->second;
    const QString dir = scratchHome() + QStringLiteral("/scale");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/history-%1mb.txt").arg(mb);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    const qint64 wanted = qint64(mb) * 1024 * 1024;
    QByteArray chunk;
    for (int n = 0; file.size() < wanted; ++n) {
        chunk += QStringLiteral("2026-%1-%2 10:%3:00 +0000|%4|3|Amp %5|Notes for réglage %6|120|120|120|120|100|"
                                "100|100|100|40|400|2|100|1234|666|1|0|2|0\n")
                     .arg(n % 12 + 1, 2, 10, QLatin1Char('0'))
                     .arg(n % 28 + 1, 2, 10, QLatin1Char('0'))
                     .arg(n % 60, 2, 10, QLatin1Char('0'))
                     .arg(10000 + n % 5000)
                     .arg(n % 97)
                     .arg(n)
                     .toUtf8();
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    made[mb] = path;
    return path;
}

std::optional<double> readWholeFile(const QString &path)
{
    const BenchClock::time_point start = BenchClock::now();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll().isEmpty())
        return std::nullopt;
    return secondsSince(start);
}

// Copies the file; with `sync`, also waits until the copy's data is on disk (fdatasync, as the
// atomic replace of the history file does before it renames).
std::optional<double> copyWholeFile(const QString &from, const QString &to, bool sync = false)
{
    const BenchClock::time_point start = BenchClock::now();
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::nullopt;
    const QByteArray bytes = in.readAll();
    if (out.write(bytes) != bytes.size() || !out.flush())
        return std::nullopt;
    if (sync && ::fdatasync(out.handle()) != 0)
        return std::nullopt;
    out.close();
    return secondsSince(start);
}

QString sizeName(int mb) { return QStringLiteral("%1 MB").arg(mb, 3); }

void BM_HistoryListing(benchmark::State &state, int mb)
{
    const QString path = historyFile(mb);
    const auto listing = [&]() -> std::optional<double> {
        const BenchClock::time_point start = BenchClock::now();
        const Listing built = loadHistoryListing(path, QStringLiteral("12345"));
        if (built.entries.size() != kMaxListedRecords)
            return std::nullopt;
        return secondsSince(start);
    };
    const PairedMedians m = runPaired(state, listing, [&] { return readWholeFile(path); });
    if (m.ok)
        addFigure({QStringLiteral("4a. History listing"), sizeName(mb) + QStringLiteral(": loadHistoryListing / reading the file"),
                   m.measured * 1e3, m.baseline * 1e3, QStringLiteral("ms"), 1.2, {}});
}

void BM_HistoryInsertion(benchmark::State &state, int mb)
{
    const QString path = historyFile(mb);
    const QString copy = path + QStringLiteral(".copy");
    const QString record = QString::fromLatin1(kDefaultRecord);
    const auto insertion = [&]() -> std::optional<double> {
        const BenchClock::time_point start = BenchClock::now();
        if (!insertRecordAtTop(path, record).ok())
            return std::nullopt;
        return secondsSince(start);
    };
    // Both copies run in the baseline's turn; the synced one's times are kept aside.
    std::vector<double> synced;
    const auto copies = [&]() -> std::optional<double> {
        const std::optional<double> plain = copyWholeFile(path, copy);
        const std::optional<double> withSync = copyWholeFile(path, copy, true);
        if (!plain || !withSync)
            return std::nullopt;
        synced.push_back(*withSync);
        return plain;
    };
    const PairedMedians m = runPaired(state, insertion, copies);
    QFile::remove(copy);
    if (!m.ok)
        return;
    const QString group = QStringLiteral("4b. History insertion");
    addFigure({group, sizeName(mb) + QStringLiteral(": insertRecordAtTop / copying the file"), m.measured * 1e3,
               m.baseline * 1e3, QStringLiteral("ms"), 1.5, {}});
    addFigure({group, sizeName(mb) + QStringLiteral(": insertRecordAtTop / copying and syncing the file"),
               m.measured * 1e3, median(synced) * 1e3, QStringLiteral("ms"), 1.5, {}});
}

// The 100 MB runs take long enough that fewer repetitions give a steady median.
int repetitionsFor(int mb) { return mb >= 100 ? std::min(repetitions(), 9) : repetitions(); }

const bool registered = [] {
    for (const int mb : kSizesMb) {
        benchmark::RegisterBenchmark(QStringLiteral("BM_HistoryListing/%1MB").arg(mb).toStdString().c_str(),
                                     BM_HistoryListing, mb)
            ->Iterations(repetitionsFor(mb))->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(QStringLiteral("BM_HistoryInsertion/%1MB").arg(mb).toStdString().c_str(),
                                     BM_HistoryInsertion, mb)
            ->Iterations(repetitionsFor(mb))->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
