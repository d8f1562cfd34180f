/*
 * Edits a copy of the shop's details in a small form. The constructor fills the fields, OK and
 * Cancel only close the dialog with their result, and details reads the fields as they stand, so
 * the caller has to check the result before keeping them.
 */
#include "ui/ShopDialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

ShopDialog::ShopDialog(const ShopDetails &shop, QWidget *parent)
    : QDialog(parent), name_(new QLineEdit(shop.name)), address_(new QPlainTextEdit(shop.address)),
      technician_(new QLineEdit(shop.technician))
{
    setWindowTitle(tr("Report Settings"));
    setObjectName(QStringLiteral("shopDialog"));
    name_->setObjectName(QStringLiteral("txtShopName"));
    address_->setObjectName(QStringLiteral("txtShopAddress"));
    technician_->setObjectName(QStringLiteral("txtTechnician"));
    name_->setAccessibleName(tr("Shop name"));
    address_->setAccessibleName(tr("Shop address"));
    technician_->setAccessibleName(tr("Technician's name"));
    // Tab moves on to the next field instead of being typed into the address.
    address_->setTabChangesFocus(true);
    address_->setFixedHeight(address_->fontMetrics().lineSpacing() * 4 + 12);

    auto *form = new QFormLayout(this);
    form->addRow(tr("Shop &name:"), name_);
    form->addRow(tr("Shop &address:"), address_);
    form->addRow(tr("&Technician:"), technician_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(fontMetrics().averageCharWidth() * 50);
}

ShopDetails ShopDialog::details() const
{
    // Only the ends are trimmed; line breaks inside the address stay, and a field of blanks comes
    // back empty.
    return {name_->text().trimmed(), address_->toPlainText().trimmed(), technician_->text().trimmed()};
}
