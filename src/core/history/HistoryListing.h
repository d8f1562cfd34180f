#pragma once
// The history list, the amplifier-name lookup and the record lookup for restore.
#include "base/FileStamp.h"
#include "base/TextFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

inline constexpr int kMaxListedRecords = 300;
inline constexpr int kMinimumListedLength = 14; // a shorter text leaves the list as it was

// Receives the listing's diagnostic lines. When it is empty, none of them is formed.
using HistoryLog = std::function<void(const QString &)>;

// One list entry: "%03d. <time> ID:(..) Amp:(..) Notes: (..) ..." ending with a blank. Fields
// missing from a short line are shown as empty text; field 0 is cut to its first 19 characters.
QString listEntry(int number, const QList<QStringView> &fields);
QString listEntry(int number, const QStringList &fields);

// The "Selected Data: ..." diagnostic text restore logs for the fields of a record.
QString selectedDataText(const QStringList &fields);

struct Listing {
    QStringList entries;
    std::optional<QString> ampName; // field 3 of the newest listed record for the serial number
    bool changed = false;           // false: the text was too short; keep the previous list
};

// Builds the list from a history text (an unreadable file counts as the empty text).
Listing buildListing(QStringView text, const QString &serial, const HistoryLog &log = {});

// Builds the list from a file's validated bytes; decodes only the lines that are listed.
Listing buildListing(const Utf8Bytes &file, const QString &serial, const HistoryLog &log = {});

// Reads the history file's first 300 lines (HistoryLineReader) and builds the list from them;
// also logs the file's path. A file whose listed lines are not UTF-8 lists like an empty one.
Listing loadHistoryListing(const QString &path, const QString &serial, const HistoryLog &log = {});

// loadHistoryListing, remembering the last listing: while the file is the same one, unwritten
// since (one stat tells), and the serial number is the same, that listing is given again
// without reading the file. A listing asked for with diagnostics always reads the file.
class ListingCache
{
public:
    Listing load(const QString &path, const QString &serial, const HistoryLog &log = {});

private:
    QString path_, serial_;
    std::optional<FileStamp> stamp_;
    Listing listing_;
};

// The amplifier name loadHistoryListing finds for the serial number, without forming the list:
// the same lines are read and checked, and the walk ends at the newest match.
std::optional<QString> ampNameFromFile(const QString &path, const QString &serial);

// The fields of counted line `row` when it holds fields 0-16 and a field 0 of at least 19
// characters; otherwise nothing ("Record not found").
std::optional<QStringList> restoreFields(QStringView text, int row);
std::optional<QStringList> restoreFields(const Utf8Bytes &file, int row);
// Reads the lines the list is built from (or up to `row` when further), keeping only that
// row; nothing when those lines are not UTF-8.
std::optional<QStringList> restoreFields(ByteSource &source, int row);
std::optional<QStringList> restoreFieldsFromFile(const QString &path, int row);
