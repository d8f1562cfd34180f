#include "session/Verification.h"

#include "base/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <array>
#include <cerrno>
#include <utility>

#include <unistd.h>

namespace verificationlog {

namespace {

// Writing and parsing share this table. Changing a word makes lines already logged with the old
// one unrecognised, and the readers skip them.
constexpr std::array<std::pair<WriteCheck::Result, const char *>, 4> kWords{{
    {WriteCheck::Pending, "pending"},
    {WriteCheck::Verified, "verified"},
    {WriteCheck::Failed, "verify failed"},
    {WriteCheck::NotVerified, "not verified"},
}};

QString oneLine(QString text)
{
    // A tab would shift the later fields and a line break would split the record in two.
    for (QChar &c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

// The outcome a line's fifth field names, if it names one.
std::optional<WriteCheck::Result> resultOf(QByteArrayView word)
{
    for (const auto &[result, text] : kWords)
        if (word == QByteArrayView(text))
            return result;
    return std::nullopt;
}

// checked at, serial, the record's time, what was written, outcome, details
QList<QByteArrayView> fieldsOf(QByteArrayView line)
{
    QList<QByteArrayView> fields;
    // At most five tabs split the line, so anything after the fifth stays whole in the details.
    // The views point into the caller's buffer and must not outlive it.
    while (fields.size() < 5) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            break;
        fields.append(line.first(tab));
        line = line.sliced(tab + 1);
    }
    fields.append(line);
    return fields;
}

// Moves all but the last kKeepBytes (whole lines) to <path>.1, replacing an older one. The
// log is renamed, its last lines written as the new log, then the renamed file cut before
// them; a fault on the way puts the log back as it was.
void rotate(const QString &path)
{
    const QString older = path + QStringLiteral(".1");
    qint64 cut = -1;
    QByteArray kept;
    const ReadStatus read = forEachLineFromEnd(path, kKeepBytes, [&](QByteArrayView line) {
        // Lines come newest first, so each goes in front to restore the file's order.
        kept.prepend(line.toByteArray() + '\n');
        return true;
    });
    if (read != ReadStatus::Ok)
        return;
    // What is not kept is the older part: 2,100,000 bytes with 1,048,000 kept gives a cut at
    // 1,052,000. With nothing older to move, the test below returns before the rename.
    cut = QFileInfo(path).size() - kept.size();
    if (cut <= 0 || ::rename(QFile::encodeName(path).constData(), QFile::encodeName(older).constData()) != 0)
        return;
    // The renamed file still holds the whole log here, so renaming it back undoes the rotation.
    // Cutting it before the new log is written would lose lines on a failure.
    if (!writeFileAtomically(path, kept)) {
        ::rename(QFile::encodeName(older).constData(), QFile::encodeName(path).constData());
        return;
    }
    ::truncate(QFile::encodeName(older).constData(), off_t(cut));
}

} // namespace

QString outcomeWord(WriteCheck::Result result)
{
    for (const auto &[r, word] : kWords)
        if (r == result)
            return QString::fromLatin1(word);
    return QStringLiteral("pending");
}

QString recordKey(int serial, const QString &recordTime)
{
    return QString::number(serial) + u'|' + recordTime;
}

QString line(const WriteCheck &check)
{
    const QString details = check.result == WriteCheck::Failed ? describeReadBack(check.differences) : check.reason;
    return QStringList{check.checkedAt.toUTC().toString(Qt::ISODate), QString::number(check.serial), check.recordTime,
                       oneLine(check.what), outcomeWord(check.result), oneLine(details)}
               .join(u'\t')
           + u'\n';
}

bool append(const QString &path, const WriteCheck &check, QString *error)
{
    const QByteArray bytes = line(check).toUtf8();
    qint64 before = 0;
    // A pending line goes in before the module is programmed: it is on the disk before this
    // returns, so whatever ends the program (or the machine) during the write leaves it found.
    const auto sync = check.result == WriteCheck::Pending ? AtomicFileWriter::Sync::ToDisk : AtomicFileWriter::Sync::Skip;
    if (!appendToFile(path, bytes, error, &before, sync))
        return false;
    if (before + bytes.size() > kRotateBytes)
        rotate(path);
    return true;
}

QHash<QString, WriteCheck::Result> outcomesOf(const QString &path, const QStringList &keys)
{
    QHash<QString, WriteCheck::Result> outcomes;
    // The set merges duplicate keys, and it shrinks as records are found so that the scan can stop
    // early.
    QSet<QString> wanted(keys.begin(), keys.end());
    if (wanted.isEmpty())
        return outcomes;
    forEachLineFromEnd(path, kKeepBytes, [&](QByteArrayView line) {
        const QList<QByteArrayView> fields = fieldsOf(line);
        if (fields.size() < 5)
            return true;
        const std::optional<WriteCheck::Result> result = resultOf(fields[4]);
        if (!result)
            return true;
        const QString key = recordKey(fields[1].toInt(), QString::fromUtf8(fields[2]));
        // Newest first: the first line found for a record holds its last outcome.
        if (wanted.remove(key))
            outcomes.insert(key, *result);
        // False ends the scan once no key is left; a key with no line makes it run through the
        // last kKeepBytes.
        return !wanted.isEmpty();
    });
    return outcomes;
}

std::optional<WriteCheck> lastOf(const QString &path, int serial)
{
    std::optional<WriteCheck> last;
    forEachLineFromEnd(path, kKeepBytes, [&](QByteArrayView line) {
        // Trimming also removes the tab before empty details, so a line can come out with five
        // fields; the reason below is then left empty.
        const QList<QByteArrayView> fields = fieldsOf(line.trimmed());
        const std::optional<WriteCheck::Result> result = fields.size() < 5 ? std::nullopt : resultOf(fields[4]);
        // Pending lines are passed over, so an older finished outcome can answer while a newer
        // write is still open.
        if (!result || *result == WriteCheck::Pending || fields[1].toInt() != serial)
            return true;
        WriteCheck check;
        check.result = *result;
        check.checkedAt = QDateTime::fromString(QString::fromUtf8(fields[0]), Qt::ISODate);
        check.serial = serial;
        check.recordTime = QString::fromUtf8(fields[2]);
        check.what = QString::fromUtf8(fields[3]);
        // For a failed check this is the text of its differences; the differences list itself is
        // not rebuilt.
        check.reason = fields.size() > 5 ? QString::fromUtf8(fields[5]) : QString();
        last = check;
        return false;
    });
    return last;
}

std::optional<WriteCheck> unfinished(const QString &path, int serial)
{
    std::optional<WriteCheck> left;
    forEachLineFromEnd(path, kKeepBytes, [&](QByteArrayView line) {
        const QList<QByteArrayView> fields = fieldsOf(line);
        if (fields.size() < 5 || fields[1].toInt() != serial || !resultOf(fields[4]))
            return true;
        // Newest first: only the serial's last line tells whether its write was left unfinished.
        if (resultOf(fields[4]) == WriteCheck::Pending) {
            WriteCheck check;
            check.serial = serial;
            // The first field is written from checkedAt, but for a pending line it is handed back
            // as the time of writing.
            check.writtenAt = QDateTime::fromString(QString::fromUtf8(fields[0]), Qt::ISODate);
            check.recordTime = QString::fromUtf8(fields[2]);
            check.what = QString::fromUtf8(fields[3]);
            left = check;
        }
        return false;
    });
    return left;
}

namespace {

// Takes one line into the index state's tables; lines come oldest first.
template <typename State>
void takeLine(State &state, QByteArrayView line)
{
    const QList<QByteArrayView> fields = fieldsOf(line);
    const std::optional<WriteCheck::Result> result = fields.size() < 5 ? std::nullopt : resultOf(fields[4]);
    if (!result)
        return;
    WriteCheck check;
    check.result = *result;
    check.serial = fields[1].toInt();
    check.writtenAt = QDateTime::fromString(QString::fromUtf8(fields[0]), Qt::ISODate);
    check.recordTime = QString::fromUtf8(fields[2]);
    check.what = QString::fromUtf8(fields[3]);
    // insert replaces an earlier entry with the same key, which is why the oldest line has to be
    // taken first.
    state.outcomes.insert(recordKey(check.serial, check.recordTime), *result);
    state.newest.insert(check.serial, check);
}

} // namespace

const Index::State &Index::refreshed(const QString &path)
{
    constexpr int kMostLogs = 4;
    // A fifth log empties the whole table, the other four states included; they are read again
    // when asked for. This must happen before the reference below is taken, as clearing would
    // leave it dangling.
    if (!states_.contains(path) && states_.size() >= kMostLogs)
        states_.clear();
    State &state = states_[path];
    const std::optional<FileStamp> now = FileStamp::of(path, FileStamp::Links::Follow);
    if (!now) {
        state = State();
        return state;
    }
    // Rotation leaves the old file under another name and puts a new one at this path, so the
    // inode tells them apart even when the new one is larger than what was read.
    const bool same = state.read.size >= 0 && state.read.device == now->device && state.read.inode == now->inode;
    if (same && state.read == *now)
        return state;
    // Growth beyond kKeepBytes, a smaller size, or an equal size with another time falls through
    // to the full read.
    if (same && now->size > state.read.size && now->size - state.read.size <= kKeepBytes) {
        // Lines were added: only they are read.
        FileReader file(path);
        QByteArray added(qsizetype(now->size - state.read.size), Qt::Uninitialized);
        // A failed open, seek or read gives -1, which also leads to the full read below.
        const qsizetype n = file.ok() && file.seek(state.read.size) ? file.read(added.data(), added.size()) : -1;
        // Without a newline lastIndexOf gives -1, so whole is 0 and no line is taken.
        const qsizetype whole = n > 0 ? QByteArrayView(added.constData(), n).lastIndexOf('\n') + 1 : 0;
        if (n >= 0) {
            for (QByteArrayView rest(added.constData(), whole); !rest.isEmpty();) {
                const qsizetype end = rest.indexOf('\n');
                takeLine(state, rest.first(end));
                rest = rest.sliced(end + 1);
            }
            // Progress stops at the last newline: of 100 bytes with the last newline at index 79,
            // 80 count as read, and the next look starts with the remaining 20.
            state.read.size += whole;
            state.read.modifiedNs = whole == n ? now->modifiedNs : 0; // a line cut short is read again next time
            return state;
        }
    }
    // The tables are emptied before reading, so a log that cannot be read answers with nothing
    // instead of old outcomes.
    state = State();
    QList<QByteArray> lines; // newest first
    if (forEachLineFromEnd(path, kKeepBytes, [&lines](QByteArrayView line) {
            lines.append(line.toByteArray());
            return true;
        }) != ReadStatus::Ok)
        return state;
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        takeLine(state, *line);
    // The stamp was taken before the read. A line added in between may be taken again at the next
    // look, which does no harm because it replaces itself.
    state.read = *now;
    return state;
}

QHash<QString, WriteCheck::Result> Index::outcomesOf(const QString &path, const QStringList &keys)
{
    QHash<QString, WriteCheck::Result> found;
    if (keys.isEmpty())
        return found;
    const State &state = refreshed(path);
    for (const QString &key : keys)
        if (const auto at = state.outcomes.constFind(key); at != state.outcomes.constEnd())
            found.insert(key, *at);
    return found;
}

std::optional<WriteCheck> Index::unfinished(const QString &path, int serial)
{
    const State &state = refreshed(path);
    const auto at = state.newest.constFind(serial);
    // The table holds finished lines too, so a verified or failed newest line hides an older
    // pending one, as in the scanning version.
    if (at == state.newest.constEnd() || at->result != WriteCheck::Pending)
        return std::nullopt;
    WriteCheck check;
    check.serial = serial;
    check.writtenAt = at->writtenAt;
    check.recordTime = at->recordTime;
    check.what = at->what;
    return check;
}

} // namespace verificationlog
