#pragma once
// What each of the 128 cells the program reads is: which field of the field map it belongs to,
// which byte of that field, and whether it is one of the bias block's copies. Built by walking
// eeprom::fieldMap and eeprom::biasMirrorOffsets, so it follows them when they change.
#include "eeprom/EepromImage.h"
#include "eeprom/FieldMap.h"

#include <QList>
#include <QString>

namespace eeprom {

inline constexpr int cellCount = 0x80;
inline constexpr int cellsPerDumpRow = 8;

struct CellRole {
    const FieldSpec *field = nullptr; // none: a cell the module keeps for itself
    int byte = 0;                     // 0 is the field's first (high) cell
    int copyOffset = 0;               // 0 for the field's own cells, else the mirror offset
    bool used() const { return field != nullptr; }
};

// The role of cell 0x00-0x7F.
const CellRole &cellRole(int cell);

// The cells that hold the same byte of the same value as this one (the field's own cell and its
// copies), this cell left out; empty for a cell that is not mirrored.
QList<int> linkedCells(int cell);

// "high byte of 2", "middle byte of 3", "low byte of 3"; empty for a one-cell field.
QString partText(const CellRole &role);

// "Bias current with audio, tube 1", or "... (copy at 0x40)" for a copy; empty when unused.
QString fieldText(const CellRole &role);

// Cells 0x00-0x7F whose values differ, ascending.
QList<int> differingCells(const EepromImage &a, const EepromImage &b);

// Cells 0x00-0x7F in the layout the programmer prints them: sixteen rows "0000 78  00  ..." of
// the row's address and eight two-digit values, each followed by two spaces; rows end in "\n".
QString dumpText(const EepromImage &image);

} // namespace eeprom
