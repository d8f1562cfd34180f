#pragma once
// What a settings write starts from besides the command's words: a settings profile, the serial
// number the module must have, and the tube types kept for the module's service report.
#include "CommandLine.h"
#include "ModuleRun.h"

#include "session/ModuleSession.h"
#include "settings/SettingsProfile.h"
#include "settings/Validation.h"

#include <optional>

struct ProfileTaken {
    std::optional<SettingsProfile> profile; // none when the request names no profile
    std::optional<Failure> failure;         // set: the profile was refused; nothing may be sent
};

// The profile the request names, read and checked before the module is touched.
ProfileTaken takeProfile(const Request &request);

// Why the module as read must not be written: another serial number than --expect-serial, or,
// in the restricted editor, a locked setting the profile would change. None: it may be.
std::optional<Failure> refuseModule(const EepromImage &image, const Request &request,
                                    const std::optional<SettingsProfile> &profile, Restrictions restrictions);

// The settings to check and write: the module's, the profile's over them, the words over both
// (each --tube-type over the profile's type for its tube).
SettingsInput settingsToWrite(const EepromImage &image, const Request &request,
                              const std::optional<SettingsProfile> &profile, Restrictions restrictions);

// The history notes of the write: the words' notes, or the profile's name.
QString writeNotes(const Request &request, const std::optional<SettingsProfile> &profile);
