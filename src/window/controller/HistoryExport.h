#pragma once
// File > Export History: the whole history, or the filtered device's records, written as CSV
// off the main thread; what it did is said in the status bar, never in the module's message
// field.
#include "history/HistoryCsv.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

class Alerts;
class HistoryJobs;
class MainWindow;
class QLabel;

class HistoryExport : public QObject
{
    Q_OBJECT
public:
    // The history file's path and the serial number the page's list is filtered to (empty:
    // every record) are read when an export starts.
    HistoryExport(MainWindow *window, Alerts &alerts, HistoryJobs &jobs, std::function<QString()> historyPath,
                  const QString &filter);

    // Exports to the path; exported is emitted once the outcome has been shown.
    QFuture<CsvExport> exportTo(const QString &path);
    // Asks for the file first.
    void exportChosen();
    QLabel *label() const { return label_; } // what the last export did

signals:
    void exported();

private:
    MainWindow *window_;
    Alerts &alerts_;
    HistoryJobs &jobs_;
    std::function<QString()> historyPath_;
    const QString &filter_;
    QLabel *label_;
};
