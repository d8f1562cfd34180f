// Browsing the history: the device filter's list and the narrowed list come off the main thread
// from the history's index (one walk of the whole file, kept while the file is unchanged); beside
// the list, the selected record's fields and the chosen device's story.
#include "controller/HistoryPage.h"

#include "controller/HistoryExport.h"
#include "controller/PageContext.h"
#include "eeprom/FieldMap.h"
#include "history/HistoryIndex.h"
#include "history/HistoryJobs.h"
#include "history/HistoryPanel.h"
#include "history/HistoryRecord.h"
#include "session/ModuleSession.h"
#include "ui/Alerts.h"
#include "ui/FormPage.h"
#include "ui/MainWindow.h"
#include "ui/PlainText.h"
#include "ui_HistoryPage.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QSplitter>

void HistoryPage::installHistoryViews(MainWindow *window)
{
    historyJobs_ = std::make_unique<HistoryJobs>();
    // The record's fields and the device's story wait in the panel until the page is built.
    panelBeforeBuilt_ = std::make_unique<HistoryPanel>();
    historyPanel_ = panelBeforeBuilt_.get();

    export_ = std::make_unique<HistoryExport>(window, context_.alerts, *historyJobs_,
                                              [this] { return context_.session.files().historyFile; }, filter_.serial);
    connect(export_.get(), &HistoryExport::exported, this, &HistoryPage::historyExported);
}

void HistoryPage::bindForm()
{
    Ui::HistoryForm &ui = *form_;
    const std::pair<QAbstractButton *, void (HistoryPage::*)(QObject *)> actions[] = {
        {ui.btnFilter, &HistoryPage::doFilter}, {ui.btnRefresh2, &HistoryPage::doRefresh2},
        {ui.btnBack, &HistoryPage::doBack},     {ui.btnRestore, &HistoryPage::doRestore},
    };
    for (const auto &[button, action] : actions)
        connect(button, &QAbstractButton::clicked, this, [this, button = button, action = action] { (this->*action)(button); });

    // The list and, beside it, the record's fields and the device's story.
    auto *split = new QSplitter(Qt::Horizontal, page_.content());
    split->setObjectName(QStringLiteral("historySplit"));
    split->setSizePolicy(ui.tableView->sizePolicy()); // it takes the list's place in the page's growth
    delete ui.layoutHistory->replaceWidget(ui.tableView, split);
    split->addWidget(ui.tableView);
    split->addWidget(panelBeforeBuilt_.release());
    // The panel keeps its share of the page as the window grows or shrinks: three fifths for the
    // list, two for the record and the chart, until the technician drags the handle.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({3000, 2000});
    connect(ui.tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { showSelectedRecord(); });

    scanLabel_ = plainLabel(new QLabel(page_.content()));
    scanLabel_->setObjectName(QStringLiteral("lblHistoryScan"));
    scanLabel_->setText(scanNote_);
    ui.layoutFilter->insertWidget(ui.layoutFilter->indexOf(ui.btnFilter) + 1, scanLabel_);
    if (context_.restrictions.restrictedEditor)
        btnRestore.setHidden(true);
    filter_.bindForm();
}

QLabel *HistoryPage::historyScanLabel()
{
    page_.build();
    return scanLabel_;
}

void HistoryPage::showScanNote(const QString &text)
{
    scanNote_ = text;
    if (scanLabel_)
        scanLabel_->setText(text);
}

QString HistoryPage::connectedSerial() const
{
    const auto &read = context_.session.knowledge().lastRead();
    return read ? QString::number(eeprom::shownValue(*read, eeprom::Field::Serial)) : QString();
}

void HistoryPage::showRows(QStringList entries, QList<int> lines, const QString &serial)
{
    rows_.replace(std::move(entries), std::move(lines), serial);
    tableView.reloadData();
    emit rowsShown();
    showSelectedRecord();
}

void HistoryPage::startHistoryScan()
{
    const int generation = ++scanGeneration_;
    scanRunning_ = true;
    showScanNote(tr("Reading the history…"));
    const QString path = context_.session.files().historyFile;
    const QString serial = filter_.serial;
    const QString first = connectedSerial();
    const auto job = historyJobs_->run(HistoryJobs::Scan, [index = index_, path, serial, first](const StopCheck &stop) {
        return index->browse(path, serial, first, stop);
    });
    HistoryJobs::whenDone(this, job, [this, generation](const HistoryBrowse &browse) {
        if (generation == scanGeneration_) // a newer walk replaced this one
            showHistoryBrowse(browse);
    });
}

void HistoryPage::showHistoryBrowse(const HistoryBrowse &browse)
{
    scanRunning_ = false;
    QStringList notes;
    if (!browse.summary.ok())
        notes.append(scanProblemText(browse.summary));
    if (browse.devicesFull)
        notes.append(tr("Only the first %1 modules are listed.").arg(kMaxListedDevices));
    showScanNote(notes.join(u' '));
    filter_.showDevices(browse.devices);
    if (browse.serial.isEmpty()) {
        historyPanel_->clearStory(tr("Filter by one module to see its story."));
    } else {
        if (browse.serial == filter_.serial)
            showRows(browse.rows.entries, browse.rows.lines, browse.serial);
        historyPanel_->showStory(tr("Module %1").arg(browse.serial), browse.story);
    }
    emit historyScanned();
}

void HistoryPage::showSelectedRecord()
{
    const int row = tableView.selectedRow();
    const int line = rows_.lineOf(row);
    const int generation = ++detailsGeneration_;
    if (line < 0) {
        historyPanel_->clearRecord(tr("Select a record to see all of its fields."));
        return;
    }
    const QString path = context_.session.files().historyFile;
    const auto job = historyJobs_->run(HistoryJobs::Details, [index = index_, path, line](const StopCheck &stop) {
        return index->lineFields(path, line, stop);
    });
    HistoryJobs::whenDone(
        this, job, [this, generation, line, serial = rows_.serial()](const std::optional<QStringList> &fields) {
            if (generation != detailsGeneration_)
                return;
            if (!fields || (!serial.isEmpty() && fields->value(FieldSerial) != serial))
                historyPanel_->clearRecord(tr("The history has changed since it was listed: press Refresh."));
            else
                historyPanel_->showRecord(line, *fields);
        });
}
