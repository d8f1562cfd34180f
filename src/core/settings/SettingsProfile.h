#pragma once
// Settings profiles: one set of settings with a name and a note, kept as a JSON file that a
// bench applies to every amplifier of a kind. The settings keys are the value names of the
// module's table (bias_audio_1, ...) plus tube_type_1-4; serial, version and counters are never
// part of a profile. The reader takes exactly these keys and says which one is wrong.
#include "eeprom/EepromImage.h"
#include "settings/Validation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct SettingsProfile {
    QString name;
    QString note;
    // Every tube its own value (both bias modes individual); tube types by name in the file.
    SettingsInput settings;
};

inline constexpr qint64 kMaxProfileBytes = 64 * 1024;

// The profile's keys in the order a written profile holds them.
QStringList profileKeys();

// The profile as JSON text (an object, indented, ending with a line break).
QByteArray profileJson(const SettingsProfile &profile);

struct ProfileRead {
    std::optional<SettingsProfile> profile;
    QString key;   // the key that was refused; empty when the file itself was
    QString error; // what is wrong, naming the key (or the file)
};

// Reads a profile: a JSON object with every key of profileKeys() and no other, name and note
// texts, every setting a whole number inside widestBounds(), every tube type an index of the
// table. The first problem in key order is reported.
ProfileRead readProfile(const QByteArray &json);
ProfileRead readProfileFile(const QString &path);
// Writes the profile atomically; false with error set when it could not be written.
bool writeProfileFile(const QString &path, const SettingsProfile &profile, QString *error);

// The draft's settings as a profile: common modes spread over the four tubes.
SettingsProfile profileFromInput(const QString &name, const QString &note, const SettingsInput &input);
// The module's settings as a profile (tube types none, as the module keeps none).
SettingsProfile profileFromImage(const QString &name, const QString &note, const EepromImage &image);

// Puts the profile's settings and tube types over the input in individual mode; the input's
// restrictions stay as they were.
void applyProfile(const SettingsProfile &profile, SettingsInput &input);

// What putting `after` in place of `before` changes, one line per value in the table's order,
// then the tube types: "Bias current with audio, tube 2: 30 mA → 35 mA", "Tube type, tube 1:
// No type → EL34". Both are read as a Save takes them (common modes spread over the tubes).
QStringList settingsChanges(const SettingsInput &before, const SettingsInput &after);

// The settings a restricted editor keeps locked that the profile would change on this image:
// "fault_time: the profile has 5, the module holds 1", one per key.
QStringList lockedChanges(const SettingsProfile &profile, const EepromImage &image);
