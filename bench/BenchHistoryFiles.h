#pragma once
// History files for the benchmarks (made once, in a folder on disk removed when the program
// ends) and the peak memory a call adds.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The sizes of the big histories start-up and Connect are measured with, against one record.
constexpr int kHistorySizesMb[] = {1, 100, 500};
constexpr double kHistoryMemoryAllowanceMb = 8;

// The first record of every generated history; the lookups search for its serial number.
inline const QString kNewestSerial = QStringLiteral("10000");

// A folder on disk for the big files: the temporary folder unless it is small or in memory,
// else beside the benchmark program.
const QString &bigFileFolder();
// `count` varied history records, newest first.
QByteArray recordsBlock(int count);
// Writes a history of `records` records, or (records 0) of at least `bytes` bytes.
QString writeHistory(const QString &name, qint64 bytes, int records = 0);
// The history of `mb` megabytes, made once.
QString bigHistory(int mb);
// A history of one record, made once.
QString oneRecordHistory();
// The verification log's size start-up and Connect are measured with, against none.
constexpr int kLogSizeMb = 200;
// A home with a one-record history and a verification log of `mb` megabytes (0: none) in its
// data folder (.local/share/Halvorix), written once and kept for later runs.
QString homeWithLog(int mb);

// The kilobytes of a /proc/self/status field ("VmRSS", "VmHWM"), or -1.
qint64 statusKb(const char *field);
// How much the peak memory of the process grows during one call, in MB (or nothing when the
// system cannot reset its peak figure or the call fails).
std::optional<double> peakGrowthMb(const std::function<bool()> &call);
