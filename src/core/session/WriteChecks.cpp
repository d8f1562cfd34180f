/*
 * Decides whether an image may be sent and prepares the cells around its settings. checkImage
 * compares the image with the module's through the value table, then turns it into a SettingsInput
 * and hands that to validateSettings. withCounters and withCopiesOfSettings each build a changed
 * copy and leave their arguments as they were.
 */
#include "session/WriteChecks.h"

#include "eeprom/FieldMap.h"
#include "settings/NamedValues.h"
#include "settings/Validation.h"

#include <algorithm>

bool sameSettings(const EepromImage &a, const EepromImage &b)
{
    // Rows that are not settings count as alike whatever they hold, so different counters or
    // another serial do not make the settings differ.
    return std::all_of(named::kNamedValues.begin(), named::kNamedValues.end(), [&](const named::NamedValue &row) {
        return row.kind != named::Kind::Setting || named::valueOf(a, row) == named::valueOf(b, row);
    });
}

ImageVerdict checkImage(const EepromImage &toSend, const EepromImage &module, const WriteChecks &checks)
{
    ImageVerdict verdict;
    // This has to come before the checks: the empty verdict passes, so settings already in the
    // module are accepted even where validation would refuse them.
    if (sameSettings(toSend, module))
        return verdict;
    if (checks.restrictions.restrictedEditor) {
        for (const named::NamedValue &row : named::kNamedValues) {
            if (!row.lockedWhenRestricted || named::valueOf(toSend, row) == named::valueOf(module, row))
                continue;
            verdict.messages.append(QStringLiteral("%1 is locked in this build and cannot be changed (module %2, "
                                                   "the image %3).")
                                        .arg(QString::fromLatin1(eeprom::fieldSpec(*row.field).name))
                                        .arg(named::valueOf(module, row))
                                        .arg(named::valueOf(toSend, row)));
            verdict.message = verdict.messages.last();
        }
    }
    SettingsInput input = named::settingsFromImage(toSend, checks.restrictions);
    // settingsFromImage leaves each tube at no type, so the chosen types must be put in before
    // validation.
    input.tubeType = checks.tubeTypes;
    const ValidationResult validation = validateSettings(input);
    verdict.messages += validation.messages;
    // A failed validation replaces the last lock message; otherwise that message stays the one
    // shown.
    if (!validation.ok())
        verdict.message = validation.message;
    return verdict;
}

EepromImage withCounters(const EepromImage &image, const EepromImage &module, CounterRule rule)
{
    EepromImage out = image;
    if (rule == CounterRule::FromImage)
        return out;
    for (const eeprom::CounterSpec &counter : eeprom::counterMap) {
        const eeprom::FieldSpec &field = eeprom::fieldSpec(counter.field);
        std::copy_n(module.begin() + field.cell, field.width, out.begin() + field.cell);
    }
    return out;
}

EepromImage withCopiesOfSettings(const EepromImage &image)
{
    EepromImage out = image;
    for (int offset : eeprom::biasMirrorOffsets)
        std::copy_n(image.begin(), eeprom::biasBlockSize, out.begin() + offset);
    return out;
}
