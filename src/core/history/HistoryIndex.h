#pragma once
// What one walk of the whole history file finds, kept while the file is unchanged: the device
// list and where each device's records are. The device filter, a device's records and story and
// a row's fields are then answered by reading those records alone, so their cost follows the
// device's records rather than the file's size. The file's stamp (base/FileStamp) decides when
// the index is stale, as it does for the listing.
#include "base/FileStamp.h"
#include "history/HistoryBrowse.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct HistoryIndex {
    QString path;
    FileStamp stamp;
    ScanSummary summary;    // how far the walk read, and why it stopped there
    DeviceList devices;
    QList<qint64> offsets;  // where each counted line starts, by line number
    QHash<quint64, QList<int>> records; // a serial number's key: its lines, newest first

    // Walks the file at the path once; nothing when the walk was stopped or the file changed
    // while it was read.
    static std::optional<HistoryIndex> build(const QString &path, const StopCheck &stop = {});
    // The key a serial number's records are kept under; nothing for what is not a serial number.
    static std::optional<quint64> keyOf(QByteArrayView serial);
};

// The history page's browsing through a kept index; called from the page's worker threads.
class HistoryIndexCache
{
public:
    // browseHistoryFile's answer: from the index while the file is unchanged, else from a walk
    // of the whole file that makes the index again.
    HistoryBrowse browse(const QString &path, const QString &serial, const QString &connectedSerial,
                         const StopCheck &stop = {});
    // historyLineFields's answer, by the index's offset of the line when the index is fresh.
    std::optional<QStringList> lineFields(const QString &path, int line, const StopCheck &stop = {});

private:
    std::shared_ptr<const HistoryIndex> fresh(const QString &path) const;

    mutable QMutex m_mutex;
    std::shared_ptr<const HistoryIndex> m_index;
};
