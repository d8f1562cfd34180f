#include "settings/TubeTypeWords.h"

#include "settings/TubeRanges.h"

#include <QStringList>

namespace {
// Row 0's name in the lists ("No type") has a blank; on a command line it is "none".
constexpr char kNoTypeWord[] = "none";

} // namespace

QString tubeTypeWord(int type)
{
    return type == kNoTypeRow ? QString::fromLatin1(kNoTypeWord) : QString::fromLatin1(tubeTypeName(type));
}

std::optional<int> tubeTypeOfWord(const QString &word)
{
    bool isNumber = false;
    const int number = word.toInt(&isNumber);
    if (isNumber)
        return number >= 0 && number < kTubeTypeCount ? std::optional<int>(number) : std::nullopt;
    for (int type = 0; type < kTubeTypeCount; ++type) {
        if (word.compare(tubeTypeWord(type), Qt::CaseInsensitive) == 0
            || word.compare(QLatin1StringView(kTubeTypeNames[std::size_t(type)]), Qt::CaseInsensitive) == 0)
            return type;
    }
    return std::nullopt;
}

QString tubeTypeList()
{
    QStringList types;
    for (int type = 0; type < kTubeTypeCount; ++type)
        types.append(QStringLiteral("%1 %2").arg(type).arg(tubeTypeWord(type)));
    return types.join(QStringLiteral(", "));
}
