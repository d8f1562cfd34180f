#include "CheckWords.h"

#include "settings/NamedValues.h"
#include "settings/TubeRanges.h"
#include "settings/TubeTypeWords.h"

namespace {

QString keyOf(eeprom::Field field)
{
    const named::NamedValue *row = named::rowOf(field);
    return row ? QString::fromLatin1(row->key) : QString();
}

int valueOf(eeprom::Field field, const SettingsInput &input)
{
    SettingsInput copy = input;
    const named::NamedValue *row = named::rowOf(field);
    return row && row->input ? row->input(copy) : 0;
}

QString unitOf(eeprom::Field field)
{
    const named::NamedValue *row = named::rowOf(field);
    return row && *row->unit ? QStringLiteral(" ") + QLatin1StringView(row->unit) : QString();
}

QString subjectWords(const CheckSubject &subject, const SettingsInput &input)
{
    using eeprom::Field;
    if (subject.tubeWithoutType >= 0) {
        const int tube = subject.tubeWithoutType + 1;
        return QStringLiteral("tube %1 needs a tube type in this build: give --tube-type %1=TYPE (%2), or "
                              "tube_type_%1 in the profile.")
            .arg(tube)
            .arg(tubeTypeList());
    }
    if (subject.fields == QList<Field>{Field::FCMin, Field::FCMax}) {
        const QString min = QStringLiteral("%1=%2").arg(keyOf(Field::FCMin)).arg(input.fcMin);
        const QString max = QStringLiteral("%1=%2").arg(keyOf(Field::FCMax)).arg(input.fcMax);
        if (input.fcMin > input.fcMax)
            return QStringLiteral("%1 must be below %2.").arg(min, max);
        return QStringLiteral("%1 must be at least %2 mA above %3.").arg(max).arg(kFaultCurrentGapMa).arg(min);
    }
    QStringList words;
    for (const Field field : subject.fields) {
        QString line = QStringLiteral("%1=%2 is outside").arg(keyOf(field)).arg(valueOf(field, input));
        if (const std::optional<ValueRange> range = allowedRange(field, input))
            line += QStringLiteral(" %1-%2%3").arg(range->low).arg(range->high).arg(unitOf(field));
        // A bias with audio is bounded by its tube's type.
        const int tube = int(field) - int(Field::BCAP1);
        if (tube >= 0 && tube < 4)
            line += QStringLiteral(", the range of tube %1's type (%2)")
                        .arg(tube + 1)
                        .arg(QLatin1StringView(tubeTypeName(input.tubeType[std::size_t(tube)])));
        words.append(line + u'.');
    }
    return words.join(u' ');
}

} // namespace

QStringList checkWords(const ValidationResult &verdict, const SettingsInput &input)
{
    // The same order as the window's list: a copy of the verdict with the words as its messages.
    ValidationResult inOrder = verdict;
    for (qsizetype i = 0; i < inOrder.messages.size() && i < inOrder.subjects.size(); ++i)
        inOrder.messages[i] = subjectWords(inOrder.subjects[i], input);
    // In common mode the four tubes' range checks are about the one key: said once.
    QStringList words = messagesInTubeOrder(inOrder);
    words.removeDuplicates();
    return words;
}
