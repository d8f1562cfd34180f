#include "ui/SupportBundleDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

SupportBundleDialog::SupportBundleDialog(const QList<int> &serials, std::optional<int> chosen, Collect collect, Save save,
                                         QWidget *parent)
    : QDialog(parent), collect_(std::move(collect)), saveEntries_(std::move(save))
{
    setObjectName(QStringLiteral("supportBundleDialog"));
    setWindowTitle(tr("Save Support Bundle"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("These files go into the bundle, and nothing else from the home folder:"), this);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *form = new QFormLayout;
    module_ = new QComboBox(this);
    module_->setObjectName(QStringLiteral("cbBundleModule"));
    module_->setAccessibleName(tr("Module whose records and backups go in"));
    module_->addItem(tr("No module"));
    for (int serial : serials)
        module_->addItem(tr("Module %1").arg(serial), serial);
    if (chosen)
        module_->setCurrentIndex(qMax(0, module_->findData(*chosen)));
    auto *moduleLabel = new QLabel(tr("&Module:"), this);
    moduleLabel->setBuddy(module_);
    form->addRow(moduleLabel, module_);
    layout->addLayout(form);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("bundleList"));
    list_->setAccessibleName(tr("Files of the support bundle"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({tr("File"), tr("Size"), tr("What it is")});
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list_, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    save_ = buttons->addButton(tr("Save\u2026"), QDialogButtonBox::AcceptRole);
    save_->setObjectName(QStringLiteral("btnSaveBundle"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] {
        if (saveEntries_(entries_, this))
            accept();
    });
    connect(module_, &QComboBox::currentIndexChanged, this, &SupportBundleDialog::refill);
    refill();
    resize(720, 420);
}

void SupportBundleDialog::refill()
{
    const QVariant serial = module_->currentData();
    entries_ = collect_(serial.isValid() ? std::optional<int>(serial.toInt()) : std::nullopt);
    list_->clear();
    for (const bundle::Entry &entry : entries_) {
        auto *item = new QTreeWidgetItem(
            list_, {entry.name, QLocale().formattedDataSize(entry.bytes.size(), 1, QLocale::DataSizeTraditionalFormat), entry.what});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
}
