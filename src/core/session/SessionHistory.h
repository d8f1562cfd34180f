#pragma once
// The history file as the session uses it: seeded at start, listed per serial number, a
// record's fields read for a restore, and each write's record added in front.
#include "eeprom/EepromImage.h"
#include "history/HistoryFile.h"
#include "history/HistoryListing.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The history record's own texts; every other field comes from the image sent.
struct RecordText {
    QString ampName;
    QString notes;
    bool keep = true; // false: the write adds no record (chosen when the history cannot take one)
    // Asked, with the reason, when the record cannot be added after all (the history's lock held,
    // a full disk): true writes the module without it. Unset, or false, nothing is sent.
    std::function<bool(const QString &why)> writeWithoutRecord = {};
};

// The history record for an image sent to the module: fields 5-23 decoded from the image in
// shown units, serial and version from the image, name and notes as given.
QString recordForImage(const EepromImage &image, const RecordText &text, const QDateTime &time);

class SessionHistory : public QObject
{
    Q_OBJECT
public:
    // path: where the history file is, read each time it is used (the session's files can change).
    explicit SessionHistory(std::function<QString()> path, QObject *parent = nullptr)
        : QObject(parent), path_(std::move(path))
    {
    }

    SeedOutcome seed() const { return seedHistoryFile(path_()); }
    Listing list(const QString &serial, const HistoryLog &log = {}) const { return listings_.load(path_(), serial, log); }
    // The fields of the listed record at row, as a restore takes them.
    std::optional<QStringList> recordFields(int row) const { return restoreFieldsFromFile(path_(), row); }

signals:
    void recordWritten(const QString &record);

private:
    friend class ModuleSession;
    friend class WritePath;

    struct Added {
        QString line;         // the record that was formed
        InsertOutcome record; // whether it went in; NotAsked when written without one
        bool goOn = true;     // false: no record and none chosen: nothing is to be sent
    };
    // Forms the image's record and adds it, unless the text says to keep none; when it cannot be
    // added, the text's question decides whether the write goes on without it.
    Added add(const EepromImage &image, const RecordText &text);

    std::function<QString()> path_;
    mutable ListingCache listings_; // what the history file listed last, while it is unchanged
};
