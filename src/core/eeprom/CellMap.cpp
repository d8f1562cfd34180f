/*
 * Turns the field map into a reverse table, from cell to field, and answers questions about single
 * cells from it. The table is built on the first lookup and then shared; its entries point into
 * fieldMap rather than copying rows. Comparing and printing images work on the cells directly,
 * without the table.
 */
#include "eeprom/CellMap.h"

#include <array>

namespace eeprom {

namespace {

using Roles = std::array<CellRole, cellCount>;

Roles buildRoles()
{
    Roles roles{};
    const auto place = [&](const FieldSpec &row, int offset) {
        // A copy's entry keeps the byte index of the original, so a cell is always field cell +
        // copyOffset + byte.
        for (int i = 0; i < row.width; ++i)
            roles[std::size_t(row.cell + offset + i)] = {&row, i, offset};
    };
    for (const FieldSpec &row : fieldMap) {
        place(row, 0);
        if (row.cell < biasBlockSize)
            for (int offset : biasMirrorOffsets)
                place(row, offset);
    }
    return roles;
}

const Roles &roles()
{
    static const Roles table = buildRoles();
    return table;
}

QString hexByte(unsigned value) { return QString::number(value & 0xFFu, 16).toUpper().rightJustified(2, u'0'); }

} // namespace

const CellRole &cellRole(int cell)
{
    // at() throws for a cell outside the table; a negative one becomes a huge index and throws
    // too.
    return roles().at(std::size_t(cell));
}

QList<int> linkedCells(int cell)
{
    const CellRole &role = cellRole(cell);
    QList<int> out;
    if (!role.used() || role.field->cell >= biasBlockSize)
        return out;
    // Leaving out copyOffset leads from any copy back to the field's own cell, from which all the
    // other copies are reached.
    const int own = role.field->cell + role.byte;
    if (own != cell)
        out.append(own);
    for (int offset : biasMirrorOffsets)
        if (own + offset != cell)
            out.append(own + offset);
    return out;
}

QString partText(const CellRole &role)
{
    if (!role.used() || role.field->width == 1)
        return {};
    const int width = role.field->width;
    // In a three-cell field, bytes 0, 1 and 2 give high, middle and low; with two cells there is
    // no middle.
    const char *which = role.byte == 0 ? "high" : role.byte == width - 1 ? "low" : "middle";
    return QStringLiteral("%1 byte of %2").arg(QLatin1StringView(which)).arg(width);
}

QString fieldText(const CellRole &role)
{
    if (!role.used())
        return {};
    const QString name = QString::fromUtf8(role.field->name);
    if (role.copyOffset == 0)
        return name;
    return QStringLiteral("%1 (copy at 0x%2)").arg(name, hexByte(unsigned(role.field->cell + role.copyOffset)));
}

QList<int> differingCells(const EepromImage &a, const EepromImage &b)
{
    QList<int> out;
    for (int cell = 0; cell < cellCount; ++cell)
        if ((a[std::size_t(cell)] & 0xFFu) != (b[std::size_t(cell)] & 0xFFu))
            out.append(cell);
    return out;
}

QString dumpText(const EepromImage &image)
{
    QString text;
    // A row takes 38 characters: four address digits, a space, eight values of four characters
    // each and the line end.
    text.reserve(cellCount / cellsPerDumpRow * 38);
    for (int row = 0; row < cellCount; row += cellsPerDumpRow) {
        text += QString::number(row, 16).toUpper().rightJustified(4, u'0') + u' ';
        for (int cell = row; cell < row + cellsPerDumpRow; ++cell)
            text += hexByte(image[std::size_t(cell)]) + QStringLiteral("  ");
        text += u'\n';
    }
    return text;
}

} // namespace eeprom
