#include "WriteSources.h"

#include "settings/NamedValues.h"

#include <QFileInfo>

namespace {

const QString kNothingSent = QStringLiteral("Nothing was sent to the module.");

} // namespace

ProfileTaken takeProfile(const Request &request)
{
    if (!request.profile)
        return {};
    // The fault's kind sets the exit status: a missing file has no key and is not readable, so it
    // gives ExitFile; a readable file with a bad value gives ExitRefused.
    const ProfileRead read = readProfileFile(*request.profile);
    if (read.profile)
        return {read.profile, std::nullopt};
    // A file that cannot be read is a file problem; one that can but is wrong, a refusal.
    const bool unreadable = read.key.isEmpty() && !QFileInfo(*request.profile).isReadable();
    return {std::nullopt, Failure{unreadable ? ExitFile : ExitRefused, read.error + u'\n' + kNothingSent}};
}

std::optional<Failure> refuseModule(const EepromImage &image, const Request &request,
                                    const std::optional<SettingsProfile> &profile, Restrictions restrictions)
{
    const int serial = eeprom::shownValue(image, eeprom::Field::Serial);
    // Compared in every build, ahead of the restricted editor's check; without --expect-serial any
    // module passes.
    if (request.expectSerial && serial != *request.expectSerial)
        return Failure{ExitRefused, QStringLiteral("The module's serial number is %1, not %2 (--expect-serial). %3")
                                        .arg(serial)
                                        .arg(*request.expectSerial)
                                        .arg(kNothingSent)};
    if (!restrictions.restrictedEditor || !profile)
        return std::nullopt;
    // A word for a locked key was refused before the read; what is left is the profile's.
    QStringList lines;
    for (const QString &change : lockedChanges(*profile, image))
        lines.append(QStringLiteral("%1: locked in this build (restricted editor) and cannot be written.").arg(change));
    if (lines.isEmpty())
        return std::nullopt;
    lines.append(kNothingSent);
    return Failure{ExitRefused, lines.join(u'\n')};
}

SettingsInput settingsToWrite(const EepromImage &image, const Request &request,
                              const std::optional<SettingsProfile> &profile, Restrictions restrictions)
{
    // The order of the layers is the precedence: each later step overwrites the one before, so a
    // word wins over the profile and the profile over the module.
    SettingsInput input = named::settingsFromImage(image, restrictions);
    if (profile)
        applyProfile(*profile, input);
    for (const auto &[row, value] : request.values)
        row->input(input) = value;
    // With a profile, only tubes named in the command change: a type given for index 2 alone
    // leaves 0, 1 and 3 to the profile. Without one, all four come from the request.
    for (std::size_t tube = 0; tube < 4; ++tube)
        if (request.tubeTypeGiven[tube] || !profile)
            input.tubeType[tube] = request.tubeTypes[tube];
    return input;
}

QString writeNotes(const Request &request, const std::optional<SettingsProfile> &profile)
{
    // Notes given as empty text still win over the profile's name.
    if (request.notes)
        return *request.notes;
    return profile ? QStringLiteral("Profile: %1").arg(profile->name) : QString();
}
