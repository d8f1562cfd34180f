#include "session/TubeTypeLog.h"

#include "base/TextFile.h"
#include "settings/TubeRanges.h"

#include <QDir>
#include <QStringList>

namespace tubetypelog {

QString path(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("/tube-types.log");
}

bool append(const QString &path, int serial, const TubeTypes &types, const QDateTime &time, QString *error)
{
    QStringList words;
    for (int type : types)
        words.append(QString::number(type));
    const QByteArray line = QStringList{time.toUTC().toString(Qt::ISODate), QString::number(serial), words.join(u' ')}
                                .join(u'\t')
                                .toUtf8()
                            + '\n';
    return appendToFile(path, line, error);
}

std::optional<QString> keep(const QString &dataFolder, int serial, const TubeTypes &types)
{
    const QString log = path(dataFolder);
    QString error;
    // The folder is made first; if that fails, append is skipped and error stays empty, which
    // selects the fallback text below.
    if (QDir().mkpath(dataFolder) && append(log, serial, types, QDateTime::currentDateTimeUtc(), &error))
        return std::nullopt;
    return QStringLiteral("Could not keep the tube types in %1: %2").arg(log, error.isEmpty() ? QStringLiteral("the folder cannot be made") : error);
}

std::optional<TubeTypes> lastOf(const QString &path, int serial)
{
    // The newest lines are at the end: read from there, no further than kReadBytes, to the
    // serial's last whole line.
    std::optional<TubeTypes> last;
    const QString serialText = QString::number(serial);
    forEachLineFromEnd(path, kReadBytes, [&](QByteArrayView line) {
        const QStringList fields = QString::fromUtf8(line).trimmed().split(u'\t');
        if (fields.size() != 3 || fields[1] != serialText)
            return true;
        const QStringList words = fields[2].split(u' ');
        TubeTypes types{};
        bool whole = words.size() == 4;
        for (int i = 0; whole && i < 4; ++i) {
            // toInt clears whole for text that is not a number, which also ends the loop.
            types[std::size_t(i)] = words[i].toInt(&whole);
            whole = whole && types[std::size_t(i)] >= 0 && types[std::size_t(i)] < kTubeTypeCount;
        }
        if (whole)
            last = types;
        // A damaged line of this serial does not end the search: true goes on to the next older
        // line.
        return !whole;
    });
    return last;
}

} // namespace tubetypelog
