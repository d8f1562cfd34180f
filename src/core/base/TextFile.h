#pragma once
// Reading files as strict UTF-8, front to back in chunks or whole, and atomic file writing.
// Every fault is reported in the system's own words for its errno. Only regular files are read:
// a named pipe, a device or a socket in a file's place is refused without waiting on it.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <initializer_list>

enum class ReadStatus { Ok, Missing, Unreadable, NotUtf8 };

// The raw bytes of a file that were found to be valid UTF-8 (status Ok), or why not.
struct Utf8Bytes {
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes;
    QString error; // human-readable reason when status is not Ok
    bool ok() const { return status == ReadStatus::Ok; }
};

// A file's whole text, decoded from strict UTF-8 (status Ok), or why not.
struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    QString text;
    QString error;
    bool ok() const { return status == ReadStatus::Ok; }
};

// The reason a failed file operation gives: strerror() for the errno value.
QString systemErrorText(int errnum);

// The text a file that is not UTF-8 is reported with.
QString notUtf8Text();

// The path with every link on the way followed: the file a write through a link must replace,
// and the one a lock must guard. A path that does not lead to an existing file is kept as given.
QString resolvedFilePath(const QString &path);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or truncated sequences).
bool isStrictUtf8(QByteArrayView bytes);

// The length of `bytes` without a sequence cut short at its end: where a cut that keeps whole
// characters falls.
qsizetype wholeSequencesLength(QByteArrayView bytes);

// Checks bytes that arrive in pieces as one strict UTF-8 text: a sequence cut by the end of one
// piece is completed by the next. valid() turns false at the first fault and stays so.
class Utf8Check
{
public:
    void feed(QByteArrayView piece);
    // True when everything fed is valid and no sequence is left incomplete.
    bool finish() const { return m_valid && m_pendingSize == 0; }
    // True while what was fed can still be the start of valid text: nothing invalid so far, and
    // an incomplete last sequence that more bytes could complete.
    bool valid() const { return m_valid; }

private:
    bool pendingCanComplete() const;
    char m_pending[4] = {};
    int m_pendingSize = 0;
    bool m_valid = true;
};

// Something read front to back: a file, or bytes in memory (tests, fuzzing).
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes into `buffer`: the count (0 only at the end), or -1 on a fault
    // (error() says why).
    virtual qsizetype read(char *buffer, qsizetype size) = 0;
    virtual QString error() const { return {}; }
};

// A regular file opened for reading (status Ok), or why it could not be (Missing, Unreadable).
// The file is opened without blocking, so a named pipe without a writer cannot hold the program
// up; anything that is not a regular file is Unreadable, error() saying what it is.
class FileReader : public ByteSource
{
public:
    explicit FileReader(const QString &path);
    ~FileReader() override;
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    ReadStatus status() const { return m_status; }
    bool ok() const { return m_status == ReadStatus::Ok; }
    // Fills the buffer unless the file ends first; a fault makes the status Unreadable.
    qsizetype read(char *buffer, qsizetype size) override;
    QString error() const override { return m_error; }
    // The file's size when it was opened (0 when it could not be).
    qint64 size() const { return m_size; }
    // Moves to a byte offset from the start; false (status Unreadable) on a fault.
    bool seek(qint64 offset);

private:
    int m_fd = -1;
    qint64 m_size = 0;
    ReadStatus m_status = ReadStatus::Missing;
    QString m_error;
};

// Why an existing path is not a regular file ("it is a named pipe (FIFO), not a regular file"),
// or nothing when it is one or does not exist. Links are followed.
QString notRegularFileText(const QString &path);

// The most a lock file holds: a lock names its holder in a line or two.
constexpr qint64 kLockFileMaxBytes = 4096;

// Why the existing file at `lockPath` cannot be a lock file, naming the path: not a regular
// file once links are followed (a named pipe would hold up whoever opens it, a device never
// ends), or larger than a lock file can be. Empty when it can be, or when nothing is there.
QString lockFileProblem(const QString &lockPath);

// Calls `line` for each line of the last `maxBytes` of a file, newest (last) first, until it
// returns false; a line cut by the window's start is left out, and lines are given without
// their "\n". Reads no more than maxBytes whatever the file's size, so a long log costs the
// same as a short one. Returns the status of the read (Missing, Unreadable: error says why).
ReadStatus forEachLineFromEnd(const QString &path, qint64 maxBytes, const std::function<bool(QByteArrayView)> &line,
                              QString *error = nullptr);

// Bytes in memory as a source; `piece` limits each read, so tests can cut the text anywhere.
class MemorySource : public ByteSource
{
public:
    explicit MemorySource(QByteArrayView bytes, qsizetype piece = -1) : m_rest(bytes), m_piece(piece) {}
    qsizetype read(char *buffer, qsizetype size) override;

private:
    QByteArrayView m_rest;
    qsizetype m_piece;
};

// Writes a file's new content beside it and puts it in place on commit(), atomically: either the
// new content is in place or the old file is untouched. The data is synced to disk before the
// rename. After a failed step the reason is in error() and nothing more is written.
// A link at the path is replaced by the new file and its target left alone (QSaveFile would
// write the target): a link planted in the file's place cannot make the program overwrite
// another file. A writer that means to write through links passes resolvedFilePath(). An
// existing file the account may not write is refused, as it would be written in place. The file
// it replaces is let go on the global thread pool, where freeing its blocks may wait for the disk.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString &path); // without commit(), nothing is put in place
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;
    bool open();
    bool write(QByteArrayView bytes);
    // Puts the file in place. Synced (the default), its data is on the disk first, so a disk that
    // cannot keep it never gets it in place; a file worth nothing after a crash may skip that.
    enum class Sync { ToDisk, Skip };
    bool commit(Sync sync = Sync::ToDisk);
    QString error() const { return m_error; }

private:
    bool fail(int errnum);
    void discard();
    QByteArray m_path;
    QByteArray m_tempPath;
    int m_fd = -1;
    QString m_error;
    bool m_failed = false;
};

// Removes the file (a link itself, not its target) at once; the blocks it frees are let go on
// the global thread pool, where that may wait for the disk. False with errno set on a failure.
bool removeFile(const QString &path);

// True when the (valid) UTF-8 bytes decode to at least `length` UTF-16 units; only short inputs
// are decoded to find out.
bool hasAtLeastLength(QByteArrayView utf8, qsizetype length);

// Decodes valid UTF-8 bytes; a leading byte-order mark is dropped.
QString decodeUtf8(QByteArrayView utf8);

// Reads the whole file and checks that it is UTF-8, without building a QString.
Utf8Bytes readUtf8Bytes(const QString &path);

// Reads the first maxBytes bytes of a file (all of a shorter one) and checks that they are
// UTF-8; a sequence cut by the limit counts as valid. `whole` tells whether that was the file.
Utf8Bytes readUtf8Prefix(const QString &path, qsizetype maxBytes, bool *whole = nullptr);

// Reads the whole file as UTF-8 text.
ReadResult readUtf8File(const QString &path);

// Replaces the file with the concatenated pieces, atomically: either the new content is in place
// or the old file is untouched. On failure returns false and, if error is set, the reason. Synced
// to the disk first unless `sync` says the file is worth nothing after a crash.
bool writeFileAtomically(const QString &path, std::initializer_list<QByteArrayView> pieces,
                         QString *error = nullptr, AtomicFileWriter::Sync sync = AtomicFileWriter::Sync::ToDisk);
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         AtomicFileWriter::Sync sync = AtomicFileWriter::Sync::ToDisk);

// Appends bytes to a log file, made when missing. Opened without waiting: a named pipe, a
// folder or a device in the file's place is refused, with what it is in error, not written
// into. A last line left without its "\n" (a crash in the middle of an append) is ended first,
// so the new bytes start a line of their own. sizeBefore, when given, is the file's size before
// anything went in. Synced, the bytes are on the disk when it returns true.
bool appendToFile(const QString &path, QByteArrayView bytes, QString *error = nullptr, qint64 *sizeBefore = nullptr,
                  AtomicFileWriter::Sync sync = AtomicFileWriter::Sync::Skip);
