#pragma once
#include <QAbstractListModel>
#include <functional>

// A list model that asks its data source for the number of rows and each row's text,
// the way a table asks its data source.
class RowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using RowCount = std::function<int()>;
    using RowText = std::function<QString(int)>;
    RowsModel(RowCount rowCount, RowText rowText, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void reload();

private:
    RowCount rowCount_;
    RowText rowText_;
};
