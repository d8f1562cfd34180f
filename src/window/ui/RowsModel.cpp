#include "ui/RowsModel.h"

#include "ui/PlainText.h"

RowsModel::RowsModel(RowCount rowCount, RowText rowText, QObject *parent)
    : QAbstractListModel(parent), rowCount_(std::move(rowCount)), rowText_(std::move(rowText))
{
}

int RowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rowCount_();
}

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount_())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return rowText_(index.row());
    if (role == Qt::ToolTipRole) // a row holds names from the history file
        return plainToolTip(rowText_(index.row()));
    return {};
}

void RowsModel::reload()
{
    beginResetModel();
    endResetModel();
}
