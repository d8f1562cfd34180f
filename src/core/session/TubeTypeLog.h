#pragma once
// The tube types of each write. The module keeps no tube type and the history record has no
// field for one, so the types chosen for a write are kept beside the verification log, one
// tab-separated line per write: the time (UTC, ISO 8601), the serial number, the four types
// as list indexes. The service report names the types of a module's last write from it.
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

using TubeTypes = std::array<int, 4>;

namespace tubetypelog {

// How far from its end the log is read: the lines of about 25,000 writes.
constexpr qint64 kReadBytes = 1024 * 1024;

// <data folder>/tube-types.log
QString path(const QString &dataFolder);
// Appends the line; false (error says why) when the file cannot be written. Opened without
// waiting: a named pipe or a folder in the log's place is refused.
bool append(const QString &path, int serial, const TubeTypes &types, const QDateTime &time, QString *error = nullptr);
// Appends the write's line to <data folder>/tube-types.log, making the folder when needed; the
// problem in words, naming the file, when it could not be kept.
std::optional<QString> keep(const QString &dataFolder, int serial, const TubeTypes &types);
// The types of the serial's last logged write among the log's last kReadBytes; none when they
// hold none for it or the log cannot be read (a named pipe is not waited on).
std::optional<TubeTypes> lastOf(const QString &path, int serial);

} // namespace tubetypelog
