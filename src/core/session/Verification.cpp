#include "session/Verification.h"

#include "eeprom/FieldMap.h"
#include "settings/NamedValues.h"

#include <algorithm>

using eeprom::fieldMap;
using eeprom::FieldSpec;

namespace {

constexpr int kCells = 0x80;

std::uint32_t rawAt(const EepromImage &image, int cell, int width)
{
    std::uint32_t raw = 0;
    // The first cell is the most significant: 0x01 followed by 0x2C gives 0x012C, which is 300.
    for (int i = 0; i < width; ++i)
        raw = raw * 256 + (image[std::size_t(cell + i)] & 0xFFu);
    return raw;
}

bool isCounter(const FieldSpec &row)
{
    return std::any_of(eeprom::counterMap.begin(), eeprom::counterMap.end(),
                       [&](const eeprom::CounterSpec &c) { return c.field == row.id; });
}

QString rawText(std::uint32_t raw, int width)
{
    // Two digits per cell keep the width visible: 10 is 0x0A in one cell and 0x000A in two.
    return QStringLiteral("0x") + QString::number(raw, 16).toUpper().rightJustified(2 * width, u'0');
}

// The two values of a field as shown, with their unit ("30 mA"); the raw cells too when the
// shown values are alike.
void addField(Differences &out, const QString &name, const FieldSpec &row, std::uint32_t before, std::uint32_t after)
{
    const named::NamedValue *value = named::rowOf(row.id);
    const auto shown = [&](std::uint32_t raw) {
        const int number = int(raw / std::uint32_t(row.scale));
        return value ? named::valueText(*value, number) : QString::number(number);
    };
    QString b = shown(before), a = shown(after);
    if (a == b) {
        b += QStringLiteral(" (%1)").arg(rawText(before, row.width));
        a += QStringLiteral(" (%1)").arg(rawText(after, row.width));
    }
    out.append({name, b, a});
}

QString withCopies(const QString &name, const QStringList &copies, int copyCount)
{
    if (copies.isEmpty())
        return name;
    if (copies.size() == copyCount)
        return QStringLiteral("%1 (and its copies)").arg(name);
    return QStringLiteral("%1 (and its copy at %2)").arg(name, copies.join(QStringLiteral(", ")));
}

Differences compare(const EepromImage &before, const EepromImage &after, bool countersMayAdvance)
{
    Differences out;
    Differences copiesApart; // copies that changed otherwise than their value, after the fields
    std::array<bool, kCells> covered{};
    const auto cover = [&](int cell, int width) {
        for (int i = 0; i < width; ++i)
            covered[std::size_t(cell + i)] = true;
    };
    for (const FieldSpec &row : fieldMap) {
        cover(row.cell, row.width);
        const std::uint32_t b = rawAt(before, row.cell, row.width), a = rawAt(after, row.cell, row.width);
        const bool advanced = countersMayAdvance && isCounter(row) && a == b + 1;
        const bool changed = a != b && !advanced;
        // A copy of the bias block that changed as its value did is named with the value; one
        // that changed on its own is listed by itself.
        QStringList folded;
        if (row.cell < eeprom::biasBlockSize) {
            for (int offset : eeprom::biasMirrorOffsets) {
                const int cell = row.cell + offset;
                cover(cell, row.width);
                const std::uint32_t cb = rawAt(before, cell, row.width), ca = rawAt(after, cell, row.width);
                if (ca == cb)
                    continue;
                if (changed && cb == b && ca == a) {
                    folded.append(rawText(unsigned(cell), 1));
                    continue;
                }
                addField(copiesApart,
                         QStringLiteral("%1 (copy at %2)").arg(QString::fromUtf8(row.name), rawText(unsigned(cell), 1)),
                         row, cb, ca);
            }
        }
        if (changed)
            addField(out, withCopies(QString::fromUtf8(row.name), folded, int(eeprom::biasMirrorOffsets.size())), row, b,
                     a);
    }
    out.append(copiesApart);
    for (int cell = 0; cell < kCells; ++cell) {
        const std::uint32_t b = before[std::size_t(cell)] & 0xFFu, a = after[std::size_t(cell)] & 0xFFu;
        if (!covered[std::size_t(cell)] && a != b)
            out.append({QStringLiteral("Cell %1").arg(rawText(unsigned(cell), 1)), rawText(b, 1), rawText(a, 1)});
    }
    return out;
}

} // namespace

Differences imageDifferences(const EepromImage &before, const EepromImage &after)
{
    return compare(before, after, false);
}

Differences readBackDifferences(const EepromImage &sent, const EepromImage &read)
{
    return compare(sent, read, true);
}

QString describeReadBack(const Differences &differences)
{
    QStringList parts;
    for (const FieldDifference &d : differences)
        parts.append(QStringLiteral("%1: sent %2, module holds %3").arg(d.name, d.before, d.after));
    return parts.join(QStringLiteral("; "));
}

QString describeChanges(const Differences &differences)
{
    QStringList parts;
    for (const FieldDifference &d : differences)
        parts.append(QStringLiteral("%1: %2 \u2192 %3").arg(d.name, d.before, d.after));
    return parts.join(u'\n');
}
