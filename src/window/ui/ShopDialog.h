#pragma once
// Settings > Report…: the shop's name and address and the technician's name, as every service
// report shows them at its top.
#include "report/ServiceReport.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

class ShopDialog : public QDialog
{
    Q_OBJECT
public:
    ShopDialog(const ShopDetails &shop, QWidget *parent = nullptr);
    ShopDetails details() const;

private:
    QLineEdit *name_;
    QPlainTextEdit *address_;
    QLineEdit *technician_;
};
