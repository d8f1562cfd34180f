#include "controller/BackupsWindow.h"

#include "eeprom/FieldMap.h"
#include "session/ModuleSession.h"
#include "ui/PlainText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kPathRole = Qt::UserRole;
}

BackupsWindow::BackupsWindow(ModuleSession &session, QWidget *parent)
    : QDialog(parent), session_(session), serials_(new QComboBox), list_(new QTreeWidget),
      comparison_(new QPlainTextEdit), compare_(new QPushButton(tr("&Compare with Module"))),
      write_(new QPushButton(tr("&Write to Module\u2026"))),
      simulate_(new QPushButton(tr("Open on the Simulated &Module"))),
      rollBack_(new QCheckBox(tr("&Running counters go back too")))
{
    setObjectName(QStringLiteral("backupsWindow"));
    setWindowTitle(tr("Backups"));
    resize(720, 480);

    auto *serialLabel = new QLabel(tr("&Serial number:"));
    serialLabel->setBuddy(serials_);
    serials_->setObjectName(QStringLiteral("cbBackupSerial"));
    serials_->setAccessibleName(tr("Serial number of the backups"));
    list_->setObjectName(QStringLiteral("listBackups"));
    list_->setAccessibleName(tr("Backups, newest first"));
    list_->setHeaderLabels({tr("Time (UTC)"), tr("Kind"), tr("Changed from the one before")});
    list_->setRootIsDecorated(false);
    list_->header()->setStretchLastSection(true);
    comparison_->setObjectName(QStringLiteral("txtBackupComparison"));
    comparison_->setAccessibleName(tr("Backup compared with the module"));
    comparison_->setReadOnly(true);
    compare_->setObjectName(QStringLiteral("btnCompareBackup"));
    write_->setObjectName(QStringLiteral("btnWriteBackup"));
    simulate_->setObjectName(QStringLiteral("btnSimulateBackup"));
    simulate_->setToolTip(tr("Run the program on a simulated module that holds this backup; the module at hand "
                             "and the default simulated module are left alone"));
    rollBack_->setObjectName(QStringLiteral("chkBackupCounters"));
    rollBack_->setToolTip(tr("Write the backup's service hours and fault counters too. Unticked, the module "
                             "keeps its own running counters."));

    auto *top = new QHBoxLayout;
    top->addWidget(serialLabel);
    top->addWidget(serials_, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(compare_, QDialogButtonBox::ActionRole);
    buttons->addButton(write_, QDialogButtonBox::ActionRole);
    buttons->addButton(simulate_, QDialogButtonBox::ActionRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 3);
    layout->addWidget(comparison_, 1);
    layout->addWidget(rollBack_);
    layout->addWidget(buttons);

    connect(serials_, &QComboBox::currentIndexChanged, this, &BackupsWindow::reload);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(compare_, &QPushButton::clicked, this, &BackupsWindow::compareSelected);
    connect(write_, &QPushButton::clicked, this, &BackupsWindow::writeSelected);
    connect(simulate_, &QPushButton::clicked, this, &BackupsWindow::simulateSelected);
    connect(rollBack_, &QCheckBox::toggled, this, [this](bool rollBack) {
        counters_ = rollBack ? CounterRule::FromImage : CounterRule::KeepModule;
        if (!comparison_->toPlainText().isEmpty())
            compareSelected(); // what would change follows the choice
    });
    // Compare and Write act on the chosen backup: without one they are off.
    const auto followSelection = [this] {
        const bool chosen = list_->currentItem() != nullptr;
        compare_->setEnabled(chosen);
        write_->setEnabled(chosen);
    };
    connect(list_, &QTreeWidget::currentItemChanged, this, followSelection);
    followSelection();
}

void BackupsWindow::showFor(int serial)
{
    QList<int> serials = session_.backupsAndLog().backups().serials();
    if (!serials.contains(serial))
        serials.prepend(serial);
    {
        const QSignalBlocker quiet(serials_);
        serials_->clear();
        for (int s : serials)
            serials_->addItem(QString::number(s), s);
        serials_->setCurrentIndex(serials_->findData(serial));
    }
    reload();
    show();
    raise();
    activateWindow();
}

void BackupsWindow::reload()
{
    list_->clear();
    comparison_->clear();
    const QList<Backup> backups = session_.backupsAndLog().backups().list(serials_->currentData().toInt());
    std::optional<EepromImage> older;
    // Built oldest first, so each can be compared with the one before it.
    QList<QTreeWidgetItem *> items;
    for (auto it = backups.rbegin(); it != backups.rend(); ++it) {
        const BackupRead read = readBackupFile(it->path);
        QString changed;
        if (!read.image)
            changed = tr("unreadable: %1").arg(read.fault);
        else if (!older)
            changed = tr("(the first)");
        else {
            QStringList names;
            for (const FieldDifference &d : imageDifferences(*older, *read.image))
                names.append(d.name);
            changed = names.isEmpty() ? tr("nothing") : names.join(QStringLiteral(", "));
        }
        if (read.image)
            older = read.image;
        auto *item = new QTreeWidgetItem({it->time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), it->kind, changed});
        item->setData(0, kPathRole, it->path);
        item->setToolTip(2, plainToolTip(changed));
        items.prepend(item);
    }
    list_->addTopLevelItems(items);
    if (!items.isEmpty())
        list_->setCurrentItem(items.first());
    list_->resizeColumnToContents(0);
}

QString BackupsWindow::selectedPath() const
{
    const QTreeWidgetItem *item = list_->currentItem();
    return item ? item->data(0, kPathRole).toString() : QString();
}

void BackupsWindow::compareSelected()
{
    const QString path = selectedPath();
    if (path.isEmpty())
        return;
    const BackupRead read = readBackupFile(path);
    if (!read.image) {
        comparison_->setPlainText(read.fault);
        return;
    }
    // The module as last read: what the window's marks and the EEPROM view compare with too. The
    // backup as it would be written: with the module's counters unless they are to go back.
    const EepromImage &module = session_.knowledge().moduleImage();
    const Differences changes = imageDifferences(module, withCounters(*read.image, module, counters_));
    comparison_->setPlainText(changes.isEmpty() ? tr("The backup holds what the module holds.")
                                                : tr("Module \u2192 backup:\n%1").arg(describeChanges(changes)));
}

void BackupsWindow::simulateSelected()
{
    const QString path = selectedPath();
    if (!path.isEmpty())
        emit simulateRequested(path);
}

void BackupsWindow::writeSelected()
{
    const QString path = selectedPath();
    if (!path.isEmpty())
        emit writeRequested(path, counters_);
}
