#include "memory/EepromView.h"

#include "base/TextFile.h"
#include "eeprom/CellMap.h"
#include "eeprom/FieldMap.h"
#include "eeprom/HexWriter.h"
#include "memory/CellsModel.h"
#include "session/Backups.h"
#include "session/ModuleSession.h"
#include "session/SettingsDraft.h"
#include "settings/CellValues.h"
#include "ui/Alerts.h"
#include "ui/PlainText.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Must stay Qt::UserRole: QComboBox::addItem stores its data argument under that role, and the
// lookups read the source back through this constant.
constexpr int kSourceRole = Qt::UserRole;
// Set on backup entries only; for the two fixed entries it reads back as an invalid QVariant.
constexpr int kPathRole = Qt::UserRole + 1;

int serialOf(const EepromImage &image) { return eeprom::shownValue(image, eeprom::Field::Serial); }

} // namespace

EepromView::EepromView(ModuleSession &session, const SettingsDraft &draft, Restrictions restrictions, Alerts &alerts,
                       QWidget *parent)
    : QDialog(parent), session_(session), alerts_(alerts), draft_(draft), restrictions_(restrictions), model_(new CellsModel(this)), grid_(new QTableView),
      shownChoice_(new QComboBox), comparedChoice_(new QComboBox), differences_(new QListWidget),
      summary_(plainLabel(new QLabel))
{
    setObjectName(QStringLiteral("eepromView"));
    setWindowTitle(tr("EEPROM"));

    grid_->setObjectName(QStringLiteral("gridEeprom"));
    grid_->setAccessibleName(tr("EEPROM cells 0x00 to 0x7F"));
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setTabKeyNavigation(false); // Tab leaves the grid; the arrow keys move in it
    grid_->setMouseTracking(true);
    grid_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);

    shownChoice_->setObjectName(QStringLiteral("cbEepromShown"));
    shownChoice_->setAccessibleName(tr("Cells shown"));
    comparedChoice_->setObjectName(QStringLiteral("cbEepromCompared"));
    comparedChoice_->setAccessibleName(tr("Compared with"));
    differences_->setObjectName(QStringLiteral("listEepromDifferences"));
    differences_->setAccessibleName(tr("Fields that differ"));
    summary_->setObjectName(QStringLiteral("lblEepromSummary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *shownLabel = new QLabel(tr("&Cells of:"));
    shownLabel->setBuddy(shownChoice_);
    auto *comparedLabel = new QLabel(tr("Compared &with:"));
    comparedLabel->setBuddy(comparedChoice_);
    auto *differencesLabel = new QLabel(tr("&Differences (shown \u2192 compared):"));
    differencesLabel->setBuddy(differences_);
    auto *gridLabel = new QLabel(tr("C&ells:"));
    gridLabel->setBuddy(grid_);

    auto *copy = new QPushButton(tr("Co&py as Text"));
    copy->setObjectName(QStringLiteral("btnEepromCopy"));
    copy->setToolTip(tr("The shown cells in the programmer's dump layout"));
    auto *exportButton = new QPushButton(tr("E&xport HEX\u2026"));
    exportButton->setObjectName(QStringLiteral("btnEepromExport"));
    exportButton->setToolTip(tr("The shown cells as the Intel HEX file the programmer is given"));
    simulate_ = new QPushButton(tr("Open on the Simulated &Module"));
    simulate_->setObjectName(QStringLiteral("btnEepromSimulate"));
    simulate_->setToolTip(tr("Run the program on a simulated module that holds the shown cells; the module at hand "
                             "and the default simulated module are left alone"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(copy, QDialogButtonBox::ActionRole);
    buttons->addButton(exportButton, QDialogButtonBox::ActionRole);
    buttons->addButton(simulate_, QDialogButtonBox::ActionRole);

    auto *choices = new QHBoxLayout;
    choices->addWidget(shownLabel);
    choices->addWidget(shownChoice_, 1);
    choices->addWidget(comparedLabel);
    choices->addWidget(comparedChoice_, 1);
    auto *body = new QGridLayout;
    body->addWidget(gridLabel, 0, 0);
    body->addWidget(differencesLabel, 0, 1);
    body->addWidget(grid_, 1, 0);
    body->addWidget(differences_, 1, 1);
    body->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(body, 1);
    layout->addWidget(summary_);
    layout->addWidget(buttons);

    auto *copyAction = new QAction(this);
    copyAction->setShortcut(QKeySequence::Copy);
    addAction(copyAction);
    connect(copyAction, &QAction::triggered, this, &EepromView::copyToClipboard);
    connect(copy, &QPushButton::clicked, this, &EepromView::copyToClipboard);
    connect(exportButton, &QPushButton::clicked, this, &EepromView::exportWithDialog);
    connect(simulate_, &QPushButton::clicked, this, [this] {
        if (model_->shown())
            emit simulateRequested(*model_->shown(), QStringLiteral("eeprom-view-%1").arg(eeprom::shownValue(*model_->shown(), eeprom::Field::Serial)));
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(shownChoice_, &QComboBox::currentIndexChanged, this, &EepromView::refresh);
    connect(comparedChoice_, &QComboBox::currentIndexChanged, this, &EepromView::refresh);

    // The copies of the cell under the pointer are marked; of the current cell when the pointer
    // is elsewhere, so the keyboard finds them too.
    const auto markCurrent = [this] { model_->setMarkedCell(CellsModel::cellOf(grid_->currentIndex())); };
    connect(grid_, &QAbstractItemView::entered, this,
            [this](const QModelIndex &index) { model_->setMarkedCell(CellsModel::cellOf(index)); });
    connect(grid_, &QAbstractItemView::viewportEntered, this, markCurrent);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, markCurrent);

    // What a Save would send follows every edit, read and write.
    connect(&draft_, &SettingsDraft::changed, this, &EepromView::refresh);
    connect(&session_, &ModuleSession::imageRead, this, &EepromView::reload);
    connect(&session_.backupsAndLog(), &BackupsAndLog::writeChecked, this, &EepromView::refresh);

    reloadChoices();
    refresh();
}

void EepromView::reloadChoices()
{
    const QList<Backup> backups =
        session_.knowledge().lastRead() ? session_.backupsAndLog().backups().list(serialOf(*session_.knowledge().lastRead())) : QList<Backup>();
    for (QComboBox *choice : {shownChoice_, comparedChoice_}) {
        const QSignalBlocker quiet(choice);
        const QVariant source = choice->currentData(kSourceRole), path = choice->currentData(kPathRole);
        choice->clear();
        choice->addItem(tr("The module as read"), int(Source::Module));
        choice->addItem(tr("What Save would send"), int(Source::Save));
        for (const Backup &b : backups) {
            choice->addItem(tr("Backup %1 (%2)").arg(b.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), b.kind),
                            int(Source::Backup));
            choice->setItemData(choice->count() - 1, b.path, kPathRole);
        }
        int keep = -1;
        for (int i = 0; i < choice->count() && source.isValid(); ++i)
            if (choice->itemData(i, kSourceRole) == source && choice->itemData(i, kPathRole) == path)
                keep = i;
        choice->setCurrentIndex(keep >= 0 ? keep : choice == shownChoice_ ? 0 : 1);
    }
}

void EepromView::choose(Source shown, Source compared, const QString &shownBackup, const QString &comparedBackup)
{
    // Selects the first matching entry; the path counts for backups only. With no match, such as a
    // backup not in the list, the box keeps its current choice.
    const auto pick = [](QComboBox *choice, Source source, const QString &path) {
        for (int i = 0; i < choice->count(); ++i)
            if (choice->itemData(i, kSourceRole).toInt() == int(source) &&
                (source != Source::Backup || choice->itemData(i, kPathRole).toString() == path)) {
                const QSignalBlocker quiet(choice);
                choice->setCurrentIndex(i);
                return;
            }
    };
    pick(shownChoice_, shown, shownBackup);
    pick(comparedChoice_, compared, comparedBackup);
    // Both picks were silent, so the images are built once, from the final pair.
    refresh();
}

std::optional<EepromImage> EepromView::imageOf(const QComboBox *choice, QString *problem) const
{
    const ModuleSession &session = session_;
    switch (Source(choice->currentData(kSourceRole).toInt())) {
    case Source::Module:
        if (!session.knowledge().lastRead())
            *problem = tr("The module has not been read yet.");
        return session.knowledge().lastRead();
    case Source::Save:
        if (!session.knowledge().lastRead()) {
            *problem = tr("The module has not been read yet.");
            return std::nullopt;
        }
        return draft_.imageToSend(restrictions_);
    case Source::Backup: {
        BackupRead read = readBackupFile(choice->currentData(kPathRole).toString());
        *problem = read.fault;
        return read.image;
    }
    }
    return std::nullopt;
}

void EepromView::refresh()
{
    QStringList problems;
    QString problem;
    const std::optional<EepromImage> shown = imageOf(shownChoice_, &problem);
    problems.append(problem);
    problem.clear();
    const std::optional<EepromImage> compared = imageOf(comparedChoice_, &problem);
    problems.append(problem);
    model_->setWindowImage(session_.knowledge().lastRead() ? std::optional(draft_.imageToSend(restrictions_)) : std::nullopt);
    model_->setImages(shown, compared, comparedChoice_->currentText());

    differences_->clear();
    if (shown && compared) {
        const Differences changes = imageDifferences(*shown, *compared);
        for (const FieldDifference &d : changes)
            differences_->addItem(tr("%1: %2 \u2192 %3").arg(d.name, d.before, d.after));
        const qsizetype cells = eeprom::differingCells(*shown, *compared).size();
        problems.prepend(cells == 0 ? tr("No cell differs.") : tr("%n cell(s) differ.", nullptr, int(cells)));
    }
    if (Source(comparedChoice_->currentData(kSourceRole).toInt()) == Source::Save && compared) {
        const ValidationResult verdict = validateSettings(draft_.input(restrictions_));
        if (!verdict.ok())
            problems.append(tr("A Save would refuse these settings: %1").arg(verdict.message));
    }
    problems.removeAll(QString());
    summary_->setText(problems.join(u' '));
}

void EepromView::reload()
{
    // First, so that refresh sees the kept or default choices; it emits nothing itself, hence the
    // explicit refresh.
    reloadChoices();
    refresh();
}

void EepromView::copyToClipboard() const
{
    // With no image shown the clipboard keeps what it had.
    if (model_->shown())
        QGuiApplication::clipboard()->setText(eeprom::dumpText(*model_->shown()));
}

bool EepromView::exportHex(const QString &path, QString *error) const
{
    if (!model_->shown()) {
        if (error)
            *error = tr("There are no cells to export.");
        return false;
    }
    QString reason;
    if (!writeFileAtomically(path, eeprom::hexText(*model_->shown()).toLatin1(), &reason)) {
        if (error)
            *error = tr("Could not write %1: %2").arg(path, reason);
        return false;
    }
    return true;
}

void EepromView::exportWithDialog()
{
    if (!model_->shown())
        return;
    // The serial comes from the image shown, so a backup is named after its own: serial 1234
    // suggests module-1234.hex.
    const QString name = QStringLiteral("module-%1.hex").arg(serialOf(*model_->shown()));
    const QString path = alerts_.chooseFileToSave(
        FileRequest::toSave(tr("Export the Cells as Intel HEX"), name, tr("Intel HEX files (*.hex);;All files (*)"), this));
    if (path.isEmpty())
        return;
    QString error;
    // Only a failure is reported; a successful export ends silently.
    if (!exportHex(path, &error))
        alerts_.show(tr("Halvorix"), error);
}
