#include "session/Verification.h"

#include "history/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <array>
#include <cerrno>
#include <utility>

#include <unistd.h>

namespace verificationlog {

namespace {

constexpr std::array<std::pair<WriteCheck::Result, const char *>, 4> kWords{{
    {WriteCheck::Pending, "pending"},
    {WriteCheck::Verified, "verified"},
    {WriteCheck::Failed, "verify failed"},
    {WriteCheck::NotVerified, "not verified"},
}};

QString oneLine(QString text)
{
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
        kept.prepend(line.toByteArray() + '\n');
        return true;
    });
    if (read != ReadStatus::Ok)
        return;
    cut = QFileInfo(path).size() - kept.size();
    if (cut <= 0 || ::rename(QFile::encodeName(path).constData(), QFile::encodeName(older).constData()) != 0)
        return;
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
    if (!appendToFile(path, bytes, error, &before))
        return false;
    if (before + bytes.size() > kRotateBytes)
        rotate(path);
    return true;
}

QHash<QString, WriteCheck::Result> outcomesOf(const QString &path, const QStringList &keys)
{
    QHash<QString, WriteCheck::Result> outcomes;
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
        return !wanted.isEmpty();
    });
    return outcomes;
}

std::optional<WriteCheck> lastOf(const QString &path, int serial)
{
    std::optional<WriteCheck> last;
    forEachLineFromEnd(path, kKeepBytes, [&](QByteArrayView line) {
        const QList<QByteArrayView> fields = fieldsOf(line.trimmed());
        const std::optional<WriteCheck::Result> result = fields.size() < 5 ? std::nullopt : resultOf(fields[4]);
        if (!result || *result == WriteCheck::Pending || fields[1].toInt() != serial)
            return true;
        WriteCheck check;
        check.result = *result;
        check.checkedAt = QDateTime::fromString(QString::fromUtf8(fields[0]), Qt::ISODate);
        check.serial = serial;
        check.recordTime = QString::fromUtf8(fields[2]);
        check.what = QString::fromUtf8(fields[3]);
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
            check.writtenAt = QDateTime::fromString(QString::fromUtf8(fields[0]), Qt::ISODate);
            check.recordTime = QString::fromUtf8(fields[2]);
            check.what = QString::fromUtf8(fields[3]);
            left = check;
        }
        return false;
    });
    return left;
}

} // namespace verificationlog
