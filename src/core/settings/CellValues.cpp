/*
 * Turns cells and fields of an image into text for a reader, and builds the image a save would
 * produce. describeCell asks the cell map for a cell's role, formats the field through the value
 * table and adds a line for each difference between the image, the window's image and a bias copy.
 * Fields are looked up with rowOf, so a field that is to be shown as text needs a row in that
 * table.
 */
#include "settings/CellValues.h"

#include "eeprom/CellMap.h"
#include "settings/NamedValues.h"

#include <QStringList>

namespace named {

namespace {

// Only the low byte is kept, padded to two digits: 10 gives 0A.
QString hex2(unsigned value) { return QString::number(value & 0xFFu, 16).toUpper().rightJustified(2, u'0'); }
QString cellAddress(int cell) { return QStringLiteral("0x") + hex2(unsigned(cell)); }

// The value a copy of the bias block holds, in the field's shown unit.
QString copyText(const EepromImage &image, const eeprom::FieldSpec &field, int offset)
{
    // The cells are joined with the highest byte first, then divided by the scale without a
    // remainder: bytes 0x01 and 0x2C make 300, which a scale of 10 would show as 30.
    std::uint32_t raw = 0;
    for (int i = 0; i < field.width; ++i)
        raw = raw * 256 + (image[std::size_t(field.cell + offset + i)] & 0xFFu);
    return valueText(*rowOf(field.id), int(raw / std::uint32_t(field.scale)));
}

} // namespace

QString unitOf(eeprom::Field field)
{
    const NamedValue *row = rowOf(field);
    return row ? QString::fromUtf8(row->unit) : QString();
}

QString shownText(const EepromImage &image, eeprom::Field field)
{
    return valueText(*rowOf(field), eeprom::shownValue(image, field));
}

QString describeCell(const EepromImage &image, int cell)
{
    return describeCell(image, cell, image);
}

QString describeCell(const EepromImage &image, int cell, const EepromImage &window)
{
    const eeprom::CellRole &role = eeprom::cellRole(cell);
    QStringList lines{QStringLiteral("Cell %1: %2").arg(cellAddress(cell), hex2(image[std::size_t(cell)]))};
    // The return must stay ahead of the lines below, which follow role.field.
    if (!role.used()) {
        lines.append(QStringLiteral("Not a setting or counter: the module's own, sent back as read"));
        return lines.join(u'\n');
    }
    const QString part = eeprom::partText(role);
    lines.append(part.isEmpty() ? eeprom::fieldText(role) : QStringLiteral("%1, %2").arg(eeprom::fieldText(role), part));
    // A read takes the bias values from the block's own cells: a copy may hold something else.
    const QString shown = shownText(image, role.field->id);
    const QString inWindow = shownText(window, role.field->id);
    lines.append(QStringLiteral("Shown in the window: %1").arg(inWindow));
    if (inWindow != shown)
        lines.append(QStringLiteral("This image holds: %1").arg(shown));
    // A nonzero offset means the cell lies in a copy. The whole field is read from that copy, not
    // just this cell, and it is mentioned only when its shown text differs from the block's own.
    if (role.copyOffset != 0) {
        const QString copy = copyText(image, *role.field, role.copyOffset);
        if (copy != shown)
            lines.append(QStringLiteral("This copy holds: %1").arg(copy));
    }
    const QList<int> linked = eeprom::linkedCells(cell);
    if (!linked.isEmpty()) {
        QStringList where;
        for (int other : linked)
            where.append(cellAddress(other));
        lines.append(QStringLiteral("Same byte at %1").arg(where.join(QStringLiteral(", "))));
    }
    return lines.join(u'\n');
}

} // namespace named

EepromImage imageForSave(const EepromImage &working, const SettingsInput &settings)
{
    // Starting from a copy keeps the cells that storeSettings does not write.
    EepromImage image = working;
    eeprom::storeSettings(image, storedSettings(settings));
    return image;
}
