/*
 * Turns an EEPROM image and history records into the text or JSON that the tool prints, and leaves
 * the output itself to the caller. The value object, the value lines and the history array walk
 * the same table, named::kNamedValues, so a new row there appears in all three. The amplifier name
 * is no row of that table and is put in by hand in each form.
 */
#include "Printing.h"

#include "history/HistoryListing.h"
#include "history/HistoryRecord.h"
#include "settings/NamedValues.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr char kAmpNameKey[] = "amp_name";

// Padding never cuts: a key longer than 18 characters shifts its columns right but stays whole.
// "amp_name" (8) gets 10 blanks and the separator, so its value starts after 19 characters.
QString line(const QString &key, const QString &value, const QString &what)
{
    // Joined, not filled in: a name may hold "%1" of its own.
    return key.leftJustified(18) + u' ' + value.leftJustified(11) + u' ' + what + u'\n';
}

// The record's texts by name; every other field is named by the value table.
struct RecordText {
    const char *key;
    int field;
};
constexpr RecordText kRecordTexts[] = {
    {"time", FieldTime},
    {kAmpNameKey, FieldAmpName},
    {"notes", FieldNotes},
};

} // namespace

QJsonObject valuesObject(const EepromImage &image, const std::optional<QString> &ampName)
{
    QJsonObject object;
    for (const named::NamedValue &row : named::kNamedValues)
        object.insert(QLatin1StringView(row.key), named::valueOf(image, row));
    // An unknown name is an explicit null, so the key is present either way and a stored empty
    // name can still be told apart.
    object.insert(QLatin1StringView(kAmpNameKey), ampName ? QJsonValue(*ampName) : QJsonValue(QJsonValue::Null));
    return object;
}

QString valuesText(const EepromImage &image, const std::optional<QString> &ampName)
{
    QString out;
    for (const named::NamedValue &row : named::kNamedValues) {
        out += line(QLatin1StringView(row.key), named::valueText(row, named::valueOf(image, row)), QString::fromUtf8(named::nameOf(row)));
        // The name has no row to print it, so its line hangs on the Version row; without that row
        // it would vanish from the text.
        if (row.field == eeprom::Field::Version) // the name goes with the module's identity
            out += line(QLatin1StringView(kAmpNameKey), ampName.value_or(QString()), QStringLiteral("Amplifier name"));
    }
    return out;
}

QString historyText(const QList<HistoryEntry> &entries)
{
    QString out;
    for (const HistoryEntry &entry : entries)
        out += listEntry(entry.number, entry.fields).trimmed() + u'\n';
    return out;
}

QJsonArray historyArray(const QList<HistoryEntry> &entries)
{
    QJsonArray array;
    for (const HistoryEntry &entry : entries) {
        QJsonObject object;
        object.insert(QStringLiteral("number"), entry.number);
        const auto field = [&entry](int index) { return entry.fields.value(index); };
        for (const RecordText &text : kRecordTexts)
            if (text.field < entry.fields.size())
                object.insert(QLatin1StringView(text.key), field(text.field));
        for (const named::NamedValue &row : named::kNamedValues) {
            if (row.recordField >= entry.fields.size())
                continue; // an older, shorter record
            // A field that is not a whole number keeps its text: "12" becomes 12, while "" and
            // "1.5" stay strings.
            bool number = false;
            const int value = field(row.recordField).toInt(&number);
            object.insert(QLatin1StringView(row.key), number ? QJsonValue(value) : QJsonValue(field(row.recordField)));
        }
        array.append(object);
    }
    return array;
}

QByteArray jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray jsonText(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}
