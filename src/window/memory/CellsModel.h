#pragma once
// The 128 cells read from the module as a table of sixteen rows of eight, as the programmer
// prints them: each cell named by the field map in its tooltip and accessible text, the cells
// of one field in one tint, the cells that differ from a second image highlighted, and the
// copies of the cell under the pointer (or the current one) marked. Read-only.
#include "eeprom/EepromImage.h"

#include <QAbstractTableModel>
#include <QString>
#include <optional>

class CellsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        CellRole = Qt::UserRole, // int: the cell's address
        DiffersRole,             // bool: the cell differs from the compared image
        LinkedRole,              // bool: a copy of the marked cell (or the marked cell's original)
    };

    explicit CellsModel(QObject *parent = nullptr);

    // The image shown and the one it is compared with (none: nothing is highlighted); the
    // compared image is named in the tooltips of the cells that differ.
    void setImages(const std::optional<EepromImage> &shown, const std::optional<EepromImage> &compared,
                   const QString &comparedName);
    const std::optional<EepromImage> &shown() const { return shown_; }
    // What the window shows (the module as read with the settings being edited): the tooltips'
    // "Shown in the window" comes from it; none: from the shown image.
    void setWindowImage(const std::optional<EepromImage> &window) { window_ = window; }
    // The cell whose copies are marked; -1: none.
    void setMarkedCell(int cell);
    int markedCell() const { return marked_; }

    QModelIndex indexOfCell(int cell) const;
    static int cellOf(const QModelIndex &index);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool differs(int cell) const;
    bool linked(int cell) const;
    QString accessibleText(int cell) const;

    std::optional<EepromImage> shown_;
    std::optional<EepromImage> compared_;
    std::optional<EepromImage> window_;
    QString comparedName_;
    int marked_ = -1;
};
