#pragma once
// The history file's rules: seeding at start-up, adding a record at the top, and the one line
// rule by which the list and restore read it.
#include "history/TextFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

inline constexpr int kSeedMinimumLength = 10; // a shorter text is replaced by the default record

struct SeedOutcome {
    enum Action {
        Kept,          // the file holds 10 or more characters and was left alone
        Seeded,        // the default record was written
        SeedFailed,    // the default record could not be written (see error)
        KeptNotUtf8,   // the file exists but is not UTF-8 text: never overwritten
        KeptUnreadable // the file exists but cannot be read: never overwritten
    };
    Action action = Kept;
    QString error;
};

// Writes the default record as the whole file when the file is missing or its text is shorter
// than 10 characters. A file that exists but cannot be read as UTF-8 is left untouched.
SeedOutcome seedHistoryFile(const QString &path);

struct InsertOutcome {
    enum Result {
        Inserted,
        Missing,     // no file: nothing written, no file created
        Unreadable,  // cannot be read: left untouched
        NotUtf8,     // not UTF-8 text: left untouched
        WriteFailed  // the new content could not be written (see error); the old file stays
    };
    Result result = Inserted;
    QString error;
    bool ok() const { return result == Inserted; }
};

// Puts the record (one line ending with "\n") in front of the file's content, keeping every old
// byte as it was.
InsertOutcome insertRecordAtTop(const QString &path, const QString &record);

// Walks the counted lines of a history text: a line ends with "\n" and is not empty; the walk
// stops at the first empty line or at a last line without "\n". Lines exclude their "\n".
class HistoryLines
{
public:
    explicit HistoryLines(QStringView text) : m_rest(text) {}
    std::optional<QStringView> next();

private:
    QStringView m_rest;
};

// The first maxLines counted lines.
QList<QStringView> historyLines(QStringView text, int maxLines);

// Counted line `row` (from 0), or nothing when the text holds no such line.
std::optional<QStringView> historyLineAt(QStringView text, int row);

// The record fields of counted line `row`, split at every "|".
std::optional<QStringList> historyRecordAt(QStringView text, int row);

// The UTF-8 bytes holding the first maxLines lines (up to and including the maxLines-th "\n"),
// so a long file need not be decoded beyond what is read.
QByteArrayView historyHead(QByteArrayView utf8, int maxLines);
