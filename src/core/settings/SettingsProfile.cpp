#include "settings/SettingsProfile.h"

#include "base/TextFile.h"
#include "settings/NamedValues.h"
#include "settings/TubeRanges.h"
#include "settings/TubeTypeWords.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr char kNameKey[] = "name";
constexpr char kNoteKey[] = "note";

// Tubes count from 0 in the code and from 1 in the file: tube 0 is tube_type_1.
QString tubeTypeKey(int tube)
{
    return QStringLiteral("tube_type_%1").arg(tube + 1);
}

// A whole-number key: a setting of the value table, or a tube's type.
struct NumberKey {
    QString key;
    const named::NamedValue *row; // nullptr: the tube type of `tube`
    int tube;
};

// The key's value in a SettingsInput.
int &slotOf(const NumberKey &key, SettingsInput &in)
{
    // A key with a row must be a setting, since other rows have no accessor to call; numberKeys
    // picks only those. The reference points into the given SettingsInput and lasts no longer than
    // it does.
    return key.row ? key.row->input(in) : in.tubeType[std::size_t(key.tube)];
}

// The settings in the value table's order, then the four tube types.
QList<NumberKey> numberKeys()
{
    QList<NumberKey> keys;
    // The loop must take rows by reference: the address stored in the key has to be that of the
    // table's row, not of a loop copy.
    for (const named::NamedValue &row : named::kNamedValues)
        if (row.kind == named::Kind::Setting)
            keys.append({QString::fromLatin1(row.key), &row, 0});
    for (int tube = 0; tube < 4; ++tube)
        keys.append({tubeTypeKey(tube), nullptr, tube});
    return keys;
}

// The missing profile marks the failure. The key is empty when the fault concerns the text or file
// as a whole.
ProfileRead refused(const QString &key, const QString &error)
{
    return {std::nullopt, key, error};
}

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("true or false");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

// What QJsonDocument takes without a word: a key given twice (the last value wins) and a leading
// byte-order mark. The refusal names the line, and the key.
std::optional<ProfileRead> textRefusal(QByteArrayView json)
{
    if (json.startsWith("\xEF\xBB\xBF"))
        return refused({}, QStringLiteral("The profile begins with a byte-order mark (line 1); a profile is UTF-8 "
                                          "text without one."));
    QHash<QByteArray, int> keyLines;
    int line = 1;
    int depth = 0;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '\n')
            ++line;
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
        if (c != '"')
            continue;
        const qsizetype start = i + 1;
        for (++i; i < json.size() && json[i] != '"'; ++i)
            i += json[i] == '\\';
        const QByteArray text = json.sliced(start, std::min(i, json.size()) - start).toByteArray();
        qsizetype next = i + 1;
        while (next < json.size() && (json[next] == ' ' || json[next] == '\t' || json[next] == '\r'))
            ++next;
        if (depth != 1 || next >= json.size() || json[next] != ':')
            continue; // a value, or a key of something nested (which the checks below refuse)
        if (const auto seen = keyLines.constFind(text); seen != keyLines.cend()) {
            const QString key = QString::fromUtf8(text);
            return refused(key, QStringLiteral("%1 is given twice (line %2 and line %3); a profile gives each key once.")
                                    .arg(key)
                                    .arg(*seen)
                                    .arg(line));
        }
        keyLines.insert(text, line);
    }
    return std::nullopt;
}

} // namespace

QStringList profileKeys()
{
    // The order here is also the order in which readProfile looks for missing keys, so the first
    // one absent is the one reported.
    QStringList keys{QLatin1StringView(kNameKey), QLatin1StringView(kNoteKey)};
    for (const NumberKey &key : numberKeys())
        keys.append(key.key);
    return keys;
}

QByteArray profileJson(const SettingsProfile &profile)
{
    // QJsonObject sorts its keys; the text is put together in the profile's own order instead,
    // so a person reading the file finds the tubes in order.
    SettingsInput values = profile.settings;
    QByteArray out = "{\n";
    const auto add = [&out](const QString &key, const QJsonValue &value, bool last) {
        const QByteArray text = QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact);
        out += "    " + text.mid(1, text.size() - 2) + (last ? "\n" : ",\n");
    };
    add(QLatin1StringView(kNameKey), profile.name, false);
    add(QLatin1StringView(kNoteKey), profile.note, false);
    const QList<NumberKey> keys = numberKeys();
    // Tube types by name, as a person reads them ("EL34", "none").
    for (qsizetype i = 0; i < keys.size(); ++i)
        add(keys[i].key, keys[i].row ? QJsonValue(slotOf(keys[i], values)) : QJsonValue(tubeTypeWord(slotOf(keys[i], values))),
            i + 1 == keys.size());
    return out + "}\n";
}

ProfileRead readProfile(const QByteArray &json)
{
    if (std::optional<ProfileRead> refusal = textRefusal(json))
        return *refusal;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return refused({}, QStringLiteral("The profile is not JSON: %1 at character %2.")
                               .arg(parseError.errorString())
                               .arg(parseError.offset));
    if (!document.isObject())
        return refused({}, QStringLiteral("The profile is not a JSON object."));
    const QJsonObject object = document.object();

    const QStringList known = profileKeys();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!known.contains(it.key()))
            return refused(it.key(), QStringLiteral("%1 is not a profile key; a profile holds %2.")
                                         .arg(it.key(), known.join(QStringLiteral(", "))));
    for (const QString &key : known)
        if (!object.contains(key))
            return refused(key, QStringLiteral("%1 is missing from the profile.").arg(key));

    SettingsProfile profile;
    for (const char *textKey : {kNameKey, kNoteKey}) {
        const QString key = QString::fromLatin1(textKey);
        const QJsonValue value = object.value(key);
        if (!value.isString())
            return refused(key, QStringLiteral("%1 must be a text, not %2.").arg(key, typeName(value)));
        (textKey == kNameKey ? profile.name : profile.note) = value.toString();
    }

    SettingsBounds bounds = widestBounds();
    profile.settings.bcapIndividual = profile.settings.bciIndividual = true;
    for (const NumberKey &key : numberKeys()) {
        const QJsonValue value = object.value(key.key);
        // A tube type by name; a number is its index in the lists, as older profiles hold it.
        if (!key.row && value.isString()) {
            const std::optional<int> type = tubeTypeOfWord(value.toString());
            if (!type)
                return refused(key.key, QStringLiteral("%1: \"%2\" is not a tube type; the types are %3.")
                                            .arg(key.key, value.toString(), tubeTypeList()));
            slotOf(key, profile.settings) = *type;
            continue;
        }
        const double number = value.toDouble();
        if (!value.isDouble() || number != std::floor(number))
            return refused(key.key, QStringLiteral("%1 must be a whole number, not %2.")
                                        .arg(key.key, value.isDouble() ? QString::number(number) : typeName(value)));
        const int low = slotOf(key, bounds.low), high = slotOf(key, bounds.high);
        if (number < low || number > high)
            return refused(key.key, QStringLiteral("%1: %2 is outside %3-%4.")
                                        .arg(key.key, QString::number(number, 'g', 12))
                                        .arg(low)
                                        .arg(high));
        slotOf(key, profile.settings) = int(number);
    }
    return {profile, {}, {}};
}

ProfileRead readProfileFile(const QString &path)
{
    // A FIFO or a device would block the open or never end: only a plain file is a profile,
    // opened without blocking and read no further than a profile can be.
    if (const QString what = notRegularFileText(path); !what.isEmpty())
        return refused({}, QStringLiteral("The profile %1 is not a plain file: %2.").arg(path, what));
    FileReader file(path);
    if (!file.ok())
        return refused({}, QStringLiteral("Cannot read the profile %1: %2.").arg(path, file.error()));
    // One byte more than the limit is asked for, so a file that is too large shows itself by
    // filling the extra byte without being read to its end.
    QByteArray bytes(kMaxProfileBytes + 1, Qt::Uninitialized);
    const qsizetype got = file.read(bytes.data(), bytes.size());
    if (got < 0)
        return refused({}, QStringLiteral("Cannot read the profile %1: %2.").arg(path, file.error()));
    if (got > kMaxProfileBytes)
        return refused({}, QStringLiteral("The profile %1 is larger than %2 KB: not a profile.")
                               .arg(path)
                               .arg(kMaxProfileBytes / 1024));
    // The buffer was not initialized, so the part beyond the bytes read must be cut off before
    // parsing.
    bytes.truncate(got);
    ProfileRead read = readProfile(bytes);
    // The path is added here because readProfile knows only the bytes; the key it named is kept.
    if (!read.profile)
        read.error = QStringLiteral("%1: %2").arg(path, read.error);
    return read;
}

bool writeProfileFile(const QString &path, const SettingsProfile &profile, QString *error)
{
    AtomicFileWriter file(path);
    // The steps stop at the first failure, so commit is reached only after the whole text was
    // written.
    if (file.open() && file.write(profileJson(profile)) && file.commit())
        return true;
    // The caller may pass nullptr when it needs no reason.
    if (error)
        *error = file.error();
    return false;
}

// Spreads shared values over four separate ones, so the profile means the same without the mode
// flags. The restrictions are not copied, as they belong to the editor and not to the settings.
SettingsProfile profileFromInput(const QString &name, const QString &note, const SettingsInput &input)
{
    SettingsProfile profile{name, note, {}};
    SettingsInput &s = profile.settings;
    for (std::size_t t = 0; t < 4; ++t) {
        // In shared mode the first tube stands for all, and its tube type goes with the audio
        // bias: values 30, 40, 40, 40 with types 2, 0, 0, 0 become 30 and type 2 for each tube.
        // The idle bias follows its own flag.
        const std::size_t audioFrom = input.bcapIndividual ? t : 0;
        s.bcap[t] = input.bcap[audioFrom];
        s.tubeType[t] = input.tubeType[audioFrom];
        s.bci[t] = input.bci[input.bciIndividual ? t : 0];
    }
    s.fcMin = input.fcMin;
    s.fcMax = input.fcMax;
    s.faultTime = input.faultTime;
    s.audioThreshold = input.audioThreshold;
    s.bcapIndividual = s.bciIndividual = true;
    return profile;
}

SettingsProfile profileFromImage(const QString &name, const QString &note, const EepromImage &image)
{
    // The tube types come out as no type, because the image does not supply them.
    return SettingsProfile{name, note, named::settingsFromImage(image, Restrictions::none())};
}

void applyProfile(const SettingsProfile &profile, SettingsInput &input)
{
    // Saved first because the next assignment replaces the whole input, and a profile must not
    // switch the editor's restrictions on or off.
    const Restrictions restrictions = input.restrictions;
    input = profile.settings;
    input.bcapIndividual = input.bciIndividual = true;
    input.restrictions = restrictions;
}

QStringList settingsChanges(const SettingsInput &before, const SettingsInput &after)
{
    // Both sides are brought to individual mode first. A shared 30 mA and four separate values of
    // 30 mA then compare as equal, and values hidden by shared mode are not listed as changes.
    SettingsInput b = profileFromInput({}, {}, before).settings, a = profileFromInput({}, {}, after).settings;
    QStringList out;
    for (const named::NamedValue &row : named::kNamedValues) {
        if (!row.input || row.input(b) == row.input(a))
            continue;
        out.append(QStringLiteral("%1: %2 \u2192 %3")
                       .arg(QString::fromUtf8(named::nameOf(row)), named::valueText(row, row.input(b)),
                            named::valueText(row, row.input(a))));
    }
    const auto typeName = [](int type) { return QString::fromLatin1(tubeTypeName(type)); };
    // Tube types have no row in the value table, so they are compared apart and listed after the
    // settings.
    for (std::size_t t = 0; t < 4; ++t)
        if (b.tubeType[t] != a.tubeType[t])
            out.append(QStringLiteral("Tube type, tube %1: %2 \u2192 %3")
                           .arg(t + 1)
                           .arg(typeName(b.tubeType[t]), typeName(a.tubeType[t])));
    return out;
}

QStringList lockedChanges(const SettingsProfile &profile, const EepromImage &image)
{
    QStringList out;
    // A copy is needed because the table's accessors take a changeable SettingsInput.
    SettingsInput values = profile.settings;
    for (const named::NamedValue &row : named::kNamedValues) {
        if (!row.lockedWhenRestricted || !row.input)
            continue;
        // Both numbers are in shown units, so they compare directly. An empty result means the
        // profile leaves the locked settings as the image has them.
        const int wanted = row.input(values), held = named::valueOf(image, row);
        if (wanted != held)
            out.append(QStringLiteral("%1: the profile has %2, the module holds %3")
                           .arg(QLatin1StringView(row.key))
                           .arg(wanted)
                           .arg(held));
    }
    return out;
}
