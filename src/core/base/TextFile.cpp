#include "base/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A handle that keeps the file at the path (not a link's target) without opening it, or -1.
int holdFile(const char *path)
{
    return ::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

// Closes a handle from holdFile() on the global thread pool. A file removed or replaced while
// held is freed there: freeing its blocks can wait for the disk (a file system mounted with
// discard trims them there and then), which would hold up the caller and gains it nothing.
void letGoOnThreadPool(int held)
{
    if (held >= 0)
        QThreadPool::globalInstance()->start([held] { ::close(held); });
}

// Whole-file reads grow their buffer by this much at a time.
constexpr qsizetype kReadChunk = qsizetype(1) << 20;

// The length of the UTF-8 sequence a byte starts: 1 to 4, or 0 for a byte that starts none.
int sequenceLength(uchar lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2) // a continuation byte, or the lead of an overlong two-byte form
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return lead < 0xF5 ? 4 : 0;
}

// What a file that is not a regular one is, in the words its refusal uses.
QString notRegularText(mode_t mode)
{
    const char *what = S_ISFIFO(mode)                     ? "a named pipe (FIFO)"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                   ? "a socket"
                                                          : "not a plain file";
    return QStringLiteral("it is %1, not a regular file").arg(QLatin1StringView(what));
}

} // namespace

QString systemErrorText(int errnum)
{
    return QString::fromLocal8Bit(std::strerror(errnum));
}

QString notUtf8Text()
{
    return QStringLiteral("The file is not UTF-8 text");
}

bool isStrictUtf8(QByteArrayView bytes)
{
    return bytes.isValidUtf8();
}

qsizetype wholeSequencesLength(QByteArrayView bytes)
{
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, bytes.size()); ++back) {
        const uchar b = uchar(bytes[bytes.size() - back]);
        if ((b & 0xC0) == 0x80)
            continue;
        return sequenceLength(b) > back ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

void Utf8Check::feed(QByteArrayView piece)
{
    if (!m_valid || piece.isEmpty())
        return;
    if (m_pendingSize > 0) {
        // Complete the sequence the previous piece ended inside of, then check it alone.
        const int length = sequenceLength(uchar(m_pending[0]));
        const int take = int(std::min<qsizetype>(length - m_pendingSize, piece.size()));
        std::memcpy(m_pending + m_pendingSize, piece.data(), take);
        m_pendingSize += take;
        piece = piece.sliced(take);
        if (m_pendingSize < length) {
            m_valid = pendingCanComplete();
            return;
        }
        m_pendingSize = 0;
        m_valid = QByteArrayView(m_pending, length).isValidUtf8();
        if (!m_valid)
            return;
    }
    // Hold back a sequence the piece ends inside of. Cutting before a byte that is not a
    // continuation splits valid text between two sequences, so both halves are checked on their
    // own without changing the verdict.
    const qsizetype checked = wholeSequencesLength(piece);
    m_valid = piece.first(checked).isValidUtf8();
    if (m_valid && checked < piece.size()) {
        m_pendingSize = int(piece.size() - checked);
        std::memcpy(m_pending, piece.data() + checked, m_pendingSize);
        m_valid = pendingCanComplete();
    }
}

bool Utf8Check::pendingCanComplete() const
{
    // The lead alone always can (it starts a sequence). With more, fill up with the lowest
    // continuation byte, which every position after the second accepts: the second byte's own
    // range (no overlong forms, surrogates or values above U+10FFFF) is then checked too.
    if (m_pendingSize <= 1)
        return true;
    char filled[4];
    const int length = sequenceLength(uchar(m_pending[0]));
    std::memcpy(filled, m_pending, m_pendingSize);
    std::memset(filled + m_pendingSize, 0x80, length - m_pendingSize);
    return QByteArrayView(filled, length).isValidUtf8();
}

QString resolvedFilePath(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QString notRegularFileText(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return S_ISDIR(st.st_mode) ? systemErrorText(EISDIR) : notRegularText(st.st_mode);
}

QString lockFileProblem(const QString &lockPath)
{
    if (const QString notRegular = notRegularFileText(lockPath); !notRegular.isEmpty())
        return QStringLiteral("the lock file %1 cannot be used: %2").arg(lockPath, notRegular);
    struct stat st {};
    if (::stat(QFile::encodeName(lockPath).constData(), &st) == 0 && st.st_size > kLockFileMaxBytes)
        return QStringLiteral("the lock file %1 cannot be used: it holds %2 bytes, more than a lock file can (%3)")
            .arg(lockPath)
            .arg(qint64(st.st_size))
            .arg(kLockFileMaxBytes);
    return {};
}

FileReader::FileReader(const QString &path)
{
    // O_NONBLOCK: opening a named pipe waits for a writer otherwise. It is cleared again below,
    // where it has no meaning for a regular file anyway.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (m_fd < 0) {
        const int e = errno;
        // A missing folder on the way counts as a missing file, as a dangling link does.
        m_status = e == ENOENT || e == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable;
        m_error = systemErrorText(e);
        return;
    }
    struct stat st {};
    const bool known = ::fstat(m_fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        m_status = ReadStatus::Unreadable;
        m_error = !known ? systemErrorText(errno)
                  : S_ISDIR(st.st_mode) ? systemErrorText(EISDIR)
                                        : notRegularText(st.st_mode);
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    m_size = st.st_size;
    m_status = ReadStatus::Ok;
}

bool FileReader::seek(qint64 offset)
{
    if (m_fd < 0)
        return false;
    if (::lseek(m_fd, off_t(offset), SEEK_SET) < 0) {
        m_error = systemErrorText(errno);
        m_status = ReadStatus::Unreadable;
        return false;
    }
    return true;
}

ReadStatus forEachLineFromEnd(const QString &path, qint64 maxBytes, const std::function<bool(QByteArrayView)> &line,
                              QString *error)
{
    FileReader file(path);
    const auto status = [&] {
        if (error)
            *error = file.error();
        return file.status();
    };
    const qint64 start = std::max<qint64>(0, file.size() - std::max<qint64>(maxBytes, 0));
    if (!file.ok() || !file.seek(start))
        return status();
    QByteArray window(qsizetype(file.size() - start), Qt::Uninitialized);
    const qsizetype n = file.read(window.data(), window.size());
    if (n < 0)
        return status();
    QByteArrayView text(window.constData(), n);
    if (start > 0) {
        // The window may begin inside a line: that line is not whole.
        const qsizetype first = text.indexOf('\n');
        text = first < 0 ? QByteArrayView() : text.sliced(first + 1);
    }
    if (text.endsWith('\n'))
        text.chop(1);
    while (!text.isEmpty()) {
        const qsizetype cut = text.lastIndexOf('\n');
        if (!line(text.sliced(cut + 1)))
            break;
        text = cut < 0 ? QByteArrayView() : text.first(cut);
    }
    return ReadStatus::Ok;
}

FileReader::~FileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qsizetype FileReader::read(char *buffer, qsizetype size)
{
    if (m_fd < 0)
        return -1;
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::read(m_fd, buffer + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = systemErrorText(errno);
            m_status = ReadStatus::Unreadable;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

qsizetype MemorySource::read(char *buffer, qsizetype size)
{
    const qsizetype n = std::min(m_piece > 0 ? std::min(size, m_piece) : size, m_rest.size());
    if (n > 0) // an empty view may hold no pointer at all, which memcpy must not be given
        std::memcpy(buffer, m_rest.data(), size_t(n));
    m_rest = m_rest.sliced(n);
    return n;
}

AtomicFileWriter::AtomicFileWriter(const QString &path) : m_path(QFile::encodeName(path)) {}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

void AtomicFileWriter::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(m_tempPath.constData());
        m_tempPath.clear();
    }
}

bool AtomicFileWriter::fail(int errnum)
{
    m_failed = true;
    m_error = systemErrorText(errnum);
    discard();
    return false;
}

bool AtomicFileWriter::open()
{
    if (m_failed)
        return false;
    // What is at the path now: a folder is never replaced, a regular file the account may not
    // write is refused, and a new file takes the old one's permissions. A link is not followed.
    struct stat old {};
    const bool exists = ::lstat(m_path.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return fail(EISDIR);
    if (exists && S_ISREG(old.st_mode) && ::access(m_path.constData(), W_OK) != 0)
        return fail(errno);
    // The new content goes to a hidden file in the same folder, so the rename stays on one file
    // system. Created with 0666, the account's umask applies as to any new file.
    const qsizetype slash = m_path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : m_path.first(slash + 1);
    const QByteArray name = m_path.sliced(slash + 1);
    for (int attempt = 0;; ++attempt) {
        m_tempPath = folder + '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        m_fd = ::open(m_tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            break;
        const int e = errno;
        m_tempPath.clear();
        if (e != EEXIST || attempt > 100)
            return fail(e);
    }
    if (exists && S_ISREG(old.st_mode))
        ::fchmod(m_fd, old.st_mode & 07777);
    return true;
}

bool AtomicFileWriter::write(QByteArrayView bytes)
{
    if (m_failed || m_fd < 0)
        return false;
    const char *from = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, from, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        from += n;
        left -= n;
    }
    return true;
}

bool AtomicFileWriter::commit(Sync sync)
{
    if (m_failed || m_fd < 0)
        return false;
    // A disk that cannot keep the data must not get the new file put in place.
    if (sync == Sync::ToDisk && ::fdatasync(m_fd) != 0)
        return fail(errno);
    if (::close(std::exchange(m_fd, -1)) != 0)
        return fail(errno);
    const int replaced = holdFile(m_path.constData());
    if (::rename(m_tempPath.constData(), m_path.constData()) != 0) {
        const int e = errno;
        if (replaced >= 0)
            ::close(replaced);
        return fail(e);
    }
    m_tempPath.clear();
    letGoOnThreadPool(replaced);
    return true;
}

bool removeFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int held = holdFile(name.constData());
    const bool removed = ::unlink(name.constData()) == 0;
    const int e = errno;
    letGoOnThreadPool(held);
    errno = e;
    return removed;
}

bool hasAtLeastLength(QByteArrayView utf8, qsizetype length)
{
    // A UTF-16 unit takes at most three bytes; allow for a byte-order mark that decoding drops.
    return utf8.size() >= 3 * length + 3 || decodeUtf8(utf8).size() >= length;
}

QString decodeUtf8(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decoder.decode(utf8);
}

Utf8Bytes readUtf8Bytes(const QString &path)
{
    Utf8Bytes result;
    FileReader file(path);
    result.status = file.status();
    result.error = file.error();
    if (!file.ok())
        return result;
    for (;;) {
        const qsizetype had = result.bytes.size();
        result.bytes.resize(had + kReadChunk);
        const qsizetype n = file.read(result.bytes.data() + had, kReadChunk);
        if (n < 0) {
            result.status = ReadStatus::Unreadable;
            result.error = file.error();
            result.bytes.clear();
            return result;
        }
        result.bytes.resize(had + n);
        if (n < kReadChunk)
            break;
    }
    if (!isStrictUtf8(result.bytes)) {
        result.status = ReadStatus::NotUtf8;
        result.error = notUtf8Text();
        result.bytes.clear();
    }
    return result;
}

Utf8Bytes readUtf8Prefix(const QString &path, qsizetype maxBytes, bool *whole)
{
    Utf8Bytes result;
    FileReader file(path);
    result.status = file.status();
    result.error = file.error();
    if (!file.ok())
        return result;
    // One byte more than asked tells whether the file goes on.
    result.bytes.resize(maxBytes + 1);
    const qsizetype n = file.read(result.bytes.data(), maxBytes + 1);
    if (n < 0) {
        result.status = ReadStatus::Unreadable;
        result.error = file.error();
        result.bytes.clear();
        return result;
    }
    const bool all = n <= maxBytes;
    result.bytes.resize(std::min(n, maxBytes));
    if (whole)
        *whole = all;
    Utf8Check check;
    check.feed(result.bytes);
    if (all ? !check.finish() : !check.valid()) {
        result.status = ReadStatus::NotUtf8;
        result.error = notUtf8Text();
        result.bytes.clear();
    }
    return result;
}

ReadResult readUtf8File(const QString &path)
{
    Utf8Bytes raw = readUtf8Bytes(path);
    ReadResult result;
    result.status = raw.status;
    result.error = raw.error;
    if (!raw.ok())
        return result;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    result.text = decoder.decode(raw.bytes);
    if (decoder.hasError()) { // not expected after the check above; kept as a guard
        result.status = ReadStatus::NotUtf8;
        result.error = notUtf8Text();
        result.text.clear();
    }
    return result;
}

bool writeFileAtomically(const QString &path, std::initializer_list<QByteArrayView> pieces, QString *error,
                         AtomicFileWriter::Sync sync)
{
    AtomicFileWriter file(path);
    bool ok = file.open();
    for (const QByteArrayView piece : pieces)
        ok = ok && file.write(piece);
    ok = ok && file.commit(sync);
    if (!ok && error)
        *error = file.error();
    return ok;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error, AtomicFileWriter::Sync sync)
{
    return writeFileAtomically(path, {QByteArrayView(bytes)}, error, sync);
}

bool appendToFile(const QString &path, QByteArrayView bytes, QString *error, qint64 *sizeBefore,
                  AtomicFileWriter::Sync sync)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0)
        return fail(errno == ENXIO ? notRegularFileText(path) : systemErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno;
        const QString why = notRegularFileText(path);
        ::close(fd);
        return fail(why.isEmpty() ? systemErrorText(e) : why);
    }
    if (sizeBefore)
        *sizeBefore = st.st_size;
    char last = '\n';
    const bool torn = st.st_size > 0 && ::pread(fd, &last, 1, off_t(st.st_size - 1)) == 1 && last != '\n';
    const auto writeAll = [fd](QByteArrayView piece) {
        qsizetype done = 0;
        while (done < piece.size()) {
            const ssize_t n = ::write(fd, piece.data() + done, size_t(piece.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            done += n;
        }
        return true;
    };
    if ((torn && !writeAll("\n")) || !writeAll(bytes)
        || (sync == AtomicFileWriter::Sync::ToDisk && ::fdatasync(fd) != 0)) {
        const int e = errno;
        ::close(fd);
        return fail(systemErrorText(e));
    }
    if (::close(fd) != 0)
        return fail(systemErrorText(errno));
    return true;
}
