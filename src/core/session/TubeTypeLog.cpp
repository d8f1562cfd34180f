#include "session/TubeTypeLog.h"

#include "settings/TubeRanges.h"

#include <QDir>
#include <QFile>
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
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(line) == line.size() && file.flush())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

std::optional<QString> keep(const QString &dataFolder, int serial, const TubeTypes &types)
{
    const QString log = path(dataFolder);
    QString error;
    if (QDir().mkpath(dataFolder) && append(log, serial, types, QDateTime::currentDateTimeUtc(), &error))
        return std::nullopt;
    return QStringLiteral("Could not keep the tube types in %1: %2").arg(log, error.isEmpty() ? QStringLiteral("the folder cannot be made") : error);
}

std::optional<TubeTypes> lastOf(const QString &path, int serial)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<TubeTypes> last;
    const QString serialText = QString::number(serial);
    while (!file.atEnd()) {
        const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
        if (fields.size() != 3 || fields[1] != serialText)
            continue;
        const QStringList words = fields[2].split(u' ');
        TubeTypes types{};
        bool whole = words.size() == 4;
        for (int i = 0; whole && i < 4; ++i) {
            types[std::size_t(i)] = words[i].toInt(&whole);
            whole = whole && types[std::size_t(i)] >= 0 && types[std::size_t(i)] < kTubeTypeCount;
        }
        if (whole)
            last = types;
    }
    return last;
}

} // namespace tubetypelog
