/*
 * Translates between numbers and the big-endian cells of an image, with the field map giving each
 * field's place, width and scale. Storing settings goes through writeField, which also refreshes
 * the bias block's copies, while reading uses a field's own cells only.
 */
#include "eeprom/FieldMap.h"

#include <utility>

namespace eeprom {

namespace {

// Writes v big-endian into the field's cells, one byte per cell (the top bytes of v beyond
// the field's width are dropped, so a one-cell field keeps v mod 256).
void writeCells(EepromImage &image, int cell, int width, std::uint32_t v)
{
    // Goes from the last cell to the first: 0x1234 in two cells puts 0x34 in the second, then 0x12
    // in the first.
    for (int i = width - 1; i >= 0; --i) {
        image[cell + i] = v & 0xFFu;
        v >>= 8;
    }
}

void writeField(EepromImage &image, Field field, std::int32_t value)
{
    const FieldSpec &row = fieldSpec(field);
    const auto v = static_cast<std::uint32_t>(value);
    writeCells(image, row.cell, row.width, v);
    if (row.cell < biasBlockSize) {
        for (int offset : biasMirrorOffsets)
            writeCells(image, row.cell + offset, row.width, v);
    }
}

} // namespace

const FieldSpec &fieldSpec(Field field)
{
    // The enum value is the row index, so Field and fieldMap must keep the same order.
    return fieldMap[static_cast<std::size_t>(field)];
}

std::uint32_t rawValue(const EepromImage &image, Field field)
{
    const FieldSpec &row = fieldSpec(field);
    std::uint32_t raw = 0;
    // Cells 0x01 and 0x2C give 1 * 256 + 44 = 300. Cells are not masked here, so each must hold a
    // single byte.
    for (int i = 0; i < row.width; ++i)
        raw = raw * 256 + image[row.cell + i];
    return raw;
}

int shownValue(const EepromImage &image, Field field)
{
    // Integer division drops the remainder: a raw 1234 with a scale of 100 shows 12. The scale
    // must not be 0.
    return static_cast<int>(rawValue(image, field) / static_cast<std::uint32_t>(fieldSpec(field).scale));
}

int idleHours(const EepromImage &image)
{
    // The unsigned difference wraps and the cast restores its sign, so 5 - 8 gives -3.
    return static_cast<std::int32_t>(rawValue(image, Field::TSH) - rawValue(image, Field::DWA));
}

void storeSettings(EepromImage &image, const StoredSettings &s)
{
    const std::pair<Field, std::int32_t> values[] = {
        {Field::BCAP1, s.bcap[0]}, {Field::BCAP2, s.bcap[1]},
        {Field::BCAP3, s.bcap[2]}, {Field::BCAP4, s.bcap[3]},
        {Field::BCI1, s.bci[0]},   {Field::BCI2, s.bci[1]},
        {Field::BCI3, s.bci[2]},   {Field::BCI4, s.bci[3]},
        {Field::FCMin, s.fcMin},   {Field::FCMax, s.fcMax},
        {Field::FT, s.faultTime},  {Field::AT, s.audioThreshold},
    };
    for (const auto &[field, value] : values)
        writeField(image, field, value);
}

const CounterSpec &counterSpec(Counter counter)
{
    return counterMap[static_cast<std::size_t>(counter)];
}

void clearCounter(EepromImage &image, Counter counter)
{
    const FieldSpec &row = fieldSpec(counterSpec(counter).field);
    // Writes the counter's own cells directly, without the mirroring that writeField does.
    writeCells(image, row.cell, row.width, 0);
}

} // namespace eeprom
