#include "memory/CellsModel.h"

#include "eeprom/CellMap.h"
#include "settings/CellValues.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

namespace {

constexpr int kColumns = eeprom::cellsPerDumpRow;
// Whole-number division: the cell count has to be a multiple of the row length, or the last cells
// would have no row.
constexpr int kRows = eeprom::cellCount / kColumns;

// Only the low byte is shown, always as two digits: 5 gives "05" and 0x1A7 gives "A7".
QString hex2(unsigned value) { return QString::number(value & 0xFFu, 16).toUpper().rightJustified(2, u'0'); }

// Part of a colour over the palette's background: a tint the palette's text stays readable on,
// light or dark.
QColor over(const QColor &base, const QColor &colour, double share)
{
    return QColor::fromRgbF(base.redF() + (colour.redF() - base.redF()) * share,
                            base.greenF() + (colour.greenF() - base.greenF()) * share,
                            base.blueF() + (colour.blueF() - base.blueF()) * share);
}

QColor base() { return QGuiApplication::palette().color(QPalette::Base); }

// A tint per field, its hue stepped by the golden angle so neighbours stand apart.
QColor fieldTint(const eeprom::FieldSpec &field)
{
    const int index = int(&field - eeprom::fieldMap.data());
    return over(base(), QColor::fromHsv((index * 137) % 360, 200, 230), 0.25);
}

QColor differsTint() { return over(base(), QColor(0xFF, 0x80, 0x20), 0.5); }

// A linked cell stands apart from its neighbours: towards the text's colour.
QColor linkedTint(const QColor &tint)
{
    return over(tint, QGuiApplication::palette().color(QPalette::Text), 0.15);
}

} // namespace

CellsModel::CellsModel(QObject *parent) : QAbstractTableModel(parent) {}

void CellsModel::setImages(const std::optional<EepromImage> &shown, const std::optional<EepromImage> &compared,
                           const QString &comparedName)
{
    shown_ = shown;
    compared_ = compared;
    comparedName_ = comparedName;
    // The grid never changes size, so a change of data is enough; a model reset would lose the
    // view's selection.
    emit dataChanged(index(0, 0), index(kRows - 1, kColumns - 1));
}

void CellsModel::setMarkedCell(int cell)
{
    if (cell == marked_)
        return;
    marked_ = cell;
    // The old and the new linked cells can lie anywhere, so the whole grid is reported, but only
    // for the roles that depend on the mark.
    emit dataChanged(index(0, 0), index(kRows - 1, kColumns - 1), {Qt::BackgroundRole, Qt::FontRole, LinkedRole});
}

QModelIndex CellsModel::indexOfCell(int cell) const { return index(cell / kColumns, cell % kColumns); }

// An invalid index gives -1, which data() turns away.
int CellsModel::cellOf(const QModelIndex &index) { return index.isValid() ? index.row() * kColumns + index.column() : -1; }

int CellsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kRows; }

int CellsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumns; }

bool CellsModel::differs(int cell) const
{
    // Compares low bytes only, as hex2 shows them. True means that both images are present, which
    // data() relies on when it reads compared_.
    return shown_ && compared_ && ((*shown_)[std::size_t(cell)] & 0xFFu) != ((*compared_)[std::size_t(cell)] & 0xFFu);
}

bool CellsModel::linked(int cell) const { return marked_ >= 0 && eeprom::linkedCells(marked_).contains(cell); }

QString CellsModel::accessibleText(int cell) const
{
    const eeprom::CellRole &role = eeprom::cellRole(cell);
    QStringList parts{tr("Cell 0x%1").arg(hex2(unsigned(cell)))};
    if (shown_)
        parts.append(hex2((*shown_)[std::size_t(cell)]));
    parts.append(role.used() ? eeprom::fieldText(role) : tr("not used"));
    if (const QString part = eeprom::partText(role); !part.isEmpty())
        parts.append(part);
    if (differs(cell))
        parts.append(tr("differs"));
    return parts.join(QStringLiteral(", "));
}

QVariant CellsModel::data(const QModelIndex &index, int role) const
{
    const int cell = cellOf(index);
    if (cell < 0 || cell >= eeprom::cellCount)
        return {};
    const eeprom::CellRole &cellRole = eeprom::cellRole(cell);
    switch (role) {
    case Qt::DisplayRole:
        return shown_ ? hex2((*shown_)[std::size_t(cell)]) : QString();
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: {
        if (!shown_)
            return {};
        QString text = named::describeCell(*shown_, cell, window_.value_or(*shown_));
        if (differs(cell))
            text += tr("\nIn %1: %2").arg(comparedName_, hex2((*compared_)[std::size_t(cell)]));
        return text;
    }
    case Qt::AccessibleTextRole:
        return accessibleText(cell);
    case Qt::TextAlignmentRole:
        return Qt::AlignCenter;
    case Qt::BackgroundRole: {
        if (differs(cell))
            return linked(cell) ? linkedTint(differsTint()) : differsTint();
        if (!cellRole.used())
            return {};
        const QColor tint = fieldTint(*cellRole.field);
        return linked(cell) ? linkedTint(tint) : tint;
    }
    case Qt::FontRole: {
        if (!differs(cell) && !linked(cell))
            return {};
        QFont font;
        font.setBold(differs(cell));
        font.setUnderline(linked(cell));
        return font;
    }
    case CellRole:
        return cell;
    case DiffersRole:
        return differs(cell);
    case LinkedRole:
        return linked(cell);
    default:
        return {};
    }
}

QVariant CellsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    // A row is headed by the hex address of its first cell: with 16 columns, row 3 would read
    // "0030". Columns are headed by their decimal offset.
    if (orientation == Qt::Vertical)
        return QString::number(section * kColumns, 16).toUpper().rightJustified(4, u'0');
    return role == Qt::DisplayRole ? QString::number(section) : tr("Offset %1").arg(section);
}

Qt::ItemFlags CellsModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
