/*
 * Builds one table of names and units, indexed by record field, from the record's own texts and
 * the module's value table, and makes display labels from it.
 */
#include "history/RecordFields.h"

#include "settings/NamedValues.h"

namespace {

// The record's fields that are not values of the module.
struct RecordText {
    int index;
    const char *name;
};
constexpr RecordText kRecordTexts[] = {
    {FieldTime, "Time (UTC)"},
    {FieldAmpName, "Amplifier name"},
    {FieldNotes, "Notes"},
};

std::array<RecordFieldInfo, kRecordFieldCount> buildRecordFields()
{
    std::array<RecordFieldInfo, kRecordFieldCount> out{};
    // Empty strings instead of null pointers: recordFieldLabel() reads the first character of
    // unit, also for fields that neither loop below fills.
    for (int i = 0; i < kRecordFieldCount; ++i)
        out[std::size_t(i)] = {i, "", ""};
    for (const RecordText &text : kRecordTexts)
        out[std::size_t(text.index)].name = text.name;
    for (const named::NamedValue &row : named::kNamedValues)
        out[std::size_t(row.recordField)] = {row.recordField, named::nameOf(row), row.unit};
    return out;
}

} // namespace

// Filled by a function that is not constexpr, so static initializers in other source files can't
// rely on it being ready.
const std::array<RecordFieldInfo, kRecordFieldCount> kRecordFields = buildRecordFields();

QString recordFieldLabel(int index)
{
    if (index < 0 || index >= kRecordFieldCount)
        return {};
    const RecordFieldInfo &field = kRecordFields[std::size_t(index)];
    const QString name = QString::fromUtf8(field.name);
    return *field.unit ? QStringLiteral("%1 (%2)").arg(name, QString::fromUtf8(field.unit)) : name;
}
