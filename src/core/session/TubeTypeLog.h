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

// <data folder>/tube-types.log
QString path(const QString &dataFolder);
// Appends the line; false (error says why) when the file cannot be written.
bool append(const QString &path, int serial, const TubeTypes &types, const QDateTime &time, QString *error = nullptr);
// Appends the write's line to <data folder>/tube-types.log, making the folder when needed; the
// problem in words, naming the file, when it could not be kept.
std::optional<QString> keep(const QString &dataFolder, int serial, const TubeTypes &types);
// The types of the serial's last logged write; none when the log holds none for it or cannot be read.
std::optional<TubeTypes> lastOf(const QString &path, int serial);

} // namespace tubetypelog
