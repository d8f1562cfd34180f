#include "history/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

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

FileReader::FileReader(const QString &path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0) {
        m_status = ReadStatus::Ok;
        return;
    }
    const int e = errno;
    // A missing folder on the way counts as a missing file, as a dangling link does.
    m_status = e == ENOENT || e == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable;
    m_error = systemErrorText(e);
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
    std::memcpy(buffer, m_rest.data(), size_t(n));
    m_rest = m_rest.sliced(n);
    return n;
}

AtomicFileWriter::AtomicFileWriter(const QString &path) : m_file(path)
{
    m_file.setDirectWriteFallback(false); // never write in place: the old file stays whole on failure
}

bool AtomicFileWriter::fail()
{
    const int e = errno;
    m_failed = true;
    if (e != 0) {
        m_error = systemErrorText(e);
    } else {
        // Refused by Qt before any system call: say it as the system would have.
        const QFileInfo target(m_file.fileName());
        if (target.isDir())
            m_error = systemErrorText(EISDIR);
        else if (target.exists() && !target.isWritable())
            m_error = systemErrorText(EACCES);
        else
            m_error = m_file.errorString().isEmpty() ? QStringLiteral("Unknown error") : m_file.errorString();
    }
    if (m_file.isOpen())
        m_file.cancelWriting();
    return false;
}

bool AtomicFileWriter::open()
{
    errno = 0;
    // Unbuffered: every write reaches the system at once, so its errno is the one reported.
    return m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || fail();
}

bool AtomicFileWriter::write(QByteArrayView bytes)
{
    if (m_failed || !m_file.isOpen())
        return false;
    if (bytes.isEmpty())
        return true;
    errno = 0;
    return m_file.write(bytes.data(), bytes.size()) == bytes.size() || fail();
}

bool AtomicFileWriter::commit()
{
    if (m_failed || !m_file.isOpen())
        return false;
    // QSaveFile syncs too but ignores a failure; a disk that cannot keep the data must not get
    // the new file put in place.
    errno = 0;
    if (::fdatasync(m_file.handle()) != 0)
        return fail();
    errno = 0;
    return m_file.commit() || fail();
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

bool writeFileAtomically(const QString &path, std::initializer_list<QByteArrayView> pieces,
                         QString *error)
{
    AtomicFileWriter file(path);
    bool ok = file.open();
    for (const QByteArrayView piece : pieces)
        ok = ok && file.write(piece);
    ok = ok && file.commit();
    if (!ok && error)
        *error = file.error();
    return ok;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeFileAtomically(path, {QByteArrayView(bytes)}, error);
}
