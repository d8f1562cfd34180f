#pragma once
// The history file's rules: seeding at start-up, adding a record at the top, and the one line
// rule by which the list and restore read it. Only seeding's first bytes and the listed lines
// are read for the list, the name lookup and restore, so their cost does not grow with the file.
#include "base/TextFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

inline constexpr int kSeedMinimumLength = 10; // a shorter text is replaced by the default record
inline constexpr qsizetype kSeedReadBytes = 4096; // seeding reads and checks this much of the file

// The most bytes of one line the readers keep. Every record the window can write (a name and
// notes of at most 32767 characters each) fits; of a longer line the complete fields within
// this many bytes are kept.
inline constexpr qsizetype kMaxKeptLineBytes = 256 * 1024;

// How long adding a record waits for another writer of the same file to finish.
inline constexpr int kHistoryLockTimeoutMs = 20000;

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
// than 10 characters. A file that exists but cannot be read as UTF-8 is left untouched; only its
// first kSeedReadBytes bytes are read to decide.
SeedOutcome seedHistoryFile(const QString &path);

// Seeds the history file again when it has gone from its place since start-up, so a write's
// record has a file to go into, as it has after a start. Only when nothing at all is there: a
// link whose file is gone is Kept (its file may be on a share not mounted now, and a new file in
// the link's place would split the history). SeedFailed when its folder cannot take the file.
SeedOutcome seedGoneHistoryFile(const QString &path);

struct InsertOutcome {
    enum Result {
        Inserted,
        Missing,     // no file: nothing written, no file created
        Unreadable,  // cannot be read: left untouched
        NotUtf8,     // not UTF-8 text: left untouched
        WriteFailed, // the new content could not be written (see error); the old file stays
        NotAsked     // the write was sent without a record, as chosen
    };
    Result result = Inserted;
    QString error;
    bool ok() const { return result == Inserted; }
};

// Puts the record (one line ending with "\n") in front of the file's content, keeping every old
// byte as it was (a leading byte-order mark is dropped). The old content is streamed into the
// replacement and checked to be UTF-8 on the way; on any fault the old file stays. Holds the
// file's FileLock from reading the old content to putting the new file in place, so a record
// another program adds at the same time is not lost. A history reached through links is
// written and locked at the file the links lead to, so every home sharing it takes one lock.
InsertOutcome insertRecordAtTop(const QString &path, const QString &record);

// Whether the history file can take a record now, found before the module is programmed: it
// exists, is a regular file that reads as UTF-8 to its end, and it and its folder may be written.
// ok() when a record would be added; otherwise the result insertRecordAtTop would give and why.
// Reads the whole file, as adding a record does.
InsertOutcome historyTakesRecord(const QString &path);

// Reads a history text line by line from the front, in bounded memory, checking that every byte
// it reads is UTF-8. Lines are cut at "\n" only (no line rule is applied here). A line longer
// than maxLineBytes keeps the bytes before the last "|" within that many bytes, or without such
// a "|", the whole characters within them; the rest of it is read and checked, not kept.
class HistoryLineReader
{
public:
    struct Line {
        QByteArrayView bytes; // without the "\n"; valid until the next call
        bool terminated = false; // false: the text ended without a "\n"
        bool cut = false;        // longer than maxLineBytes
        qint64 offset = 0;       // where the line starts in the source, in bytes
    };

    explicit HistoryLineReader(ByteSource &source, qsizetype maxLineBytes = kMaxKeptLineBytes,
                               qsizetype chunkBytes = 64 * 1024);
    // The next line, or nothing at the end of the text or on a fault (see status()).
    std::optional<Line> next();
    // Ok, or NotUtf8 / Unreadable once a fault was met.
    ReadStatus status() const { return m_status; }
    QString error() const { return m_error; }

private:
    ByteSource &m_source;
    qsizetype m_maxLineBytes;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    bool m_atEnd = false;
    qint64 m_bufferOffset = 0; // where the buffer's first byte is in the source
    QByteArray m_line;
    Utf8Check m_check;
    bool m_pieceChecked = false; // the buffer's piece was found valid whole
    ReadStatus m_status = ReadStatus::Ok;
    QString m_error;
};

// The bytes holding the first maxLines lines of a source (historyHead, with overlong lines cut
// as HistoryLineReader does), found to be UTF-8 (status Ok) or why not. Nothing beyond them is
// read or checked.
Utf8Bytes readHistoryHead(ByteSource &source, int maxLines, qsizetype maxLineBytes = kMaxKeptLineBytes);
Utf8Bytes readHistoryHead(const QString &path, int maxLines);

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
