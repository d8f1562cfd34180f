#include "controller/HistoryExport.h"

#include "history/Counted.h"
#include "history/HistoryJobs.h"
#include "history/HistoryScan.h"
#include "ui/Alerts.h"
#include "ui/MainWindow.h"
#include "ui/PlainText.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

HistoryExport::HistoryExport(MainWindow *window, Alerts &alerts, HistoryJobs &jobs, std::function<QString()> historyPath,
                             const QString &filter)
    : window_(window), alerts_(alerts), jobs_(jobs), historyPath_(std::move(historyPath)), filter_(filter)
{
    Ui::MainWindow &ui = window->ui;
    label_ = plainLabel(new QLabel(window));
    label_->setObjectName(QStringLiteral("lblExport"));
    label_->setAccessibleName(tr("History export"));
    window->statusBar()->addPermanentWidget(label_);

    auto *exportAction = new QAction(tr("Export &History…"), ui.menuFile);
    exportAction->setObjectName(QStringLiteral("actionExportHistory"));
    ui.menuFile->insertAction(ui.menuFile->actions().value(0), exportAction);
    ui.menuFile->insertSeparator(ui.menuFile->actions().value(1));
    connect(exportAction, &QAction::triggered, this, &HistoryExport::exportChosen);
}

QFuture<CsvExport> HistoryExport::exportTo(const QString &path)
{
    const QString history = historyPath_();
    const QString serial = filter_;
    label_->setText(tr("Exporting the history …"));
    const auto job = jobs_.run(HistoryJobs::Export, [history, path, serial](const StopCheck &stop) {
        return exportHistoryCsv(history, path, serial, stop);
    });
    HistoryJobs::whenDone(this, job, [this, path](const CsvExport &done) {
        if (!done.ok()) {
            label_->setText(tr("The history was not exported."));
            alerts_.show(QStringLiteral("Halvorix"), tr("Could not export the history to %1: %2").arg(path, done.error));
            emit exported();
            return;
        }
        QString message = tr("Exported %1 to %2.").arg(counted(done.written, "record", "records"), path);
        if (done.skipped > 0) // which lines, so no record is dropped without a word
            message += u' ' + skippedLinesText(done);
        if (!done.summary.ok())
            message += u' ' + scanProblemText(done.summary);
        label_->setText(message);
        emit exported();
    });
    return job;
}

void HistoryExport::exportChosen()
{
    const QString name = filter_.isEmpty() ? QStringLiteral("halvorix-history.csv")
                                           : QStringLiteral("halvorix-history-%1.csv").arg(filter_);
    const QString title = filter_.isEmpty() ? tr("Export History") : tr("Export the History of %1").arg(filter_);
    const QString path = alerts_.chooseFileToSave(
        FileRequest::toSave(title, QDir::home().filePath(name), tr("CSV files (*.csv);;All files (*)"), window_));
    if (!path.isEmpty())
        exportTo(path);
}
