#pragma once
// The history page: the list built from the history file, the amplifier-name lookup, the
// device filter and its walk of the whole file off the main thread, the selected record's
// fields and the chosen device's story beside the list, restore and File > Export History.
#include "history/HistoryBrowse.h"
#include "history/HistoryCsv.h"
#include "ui/Controls.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class FormPage;
class HalvorixAppDelegate;
class HistoryIndexCache;
class HistoryJobs;
class HistoryPanel;
class MainWindow;
class QLabel;
namespace Ui {
class HistoryForm;
}

class HistoryPage : public QObject
{
    Q_OBJECT
public:
    HistoryPage(HalvorixAppDelegate &app, MainWindow *window);
    ~HistoryPage() override;

    void loadFromRecord(int ignored);
    void doHistory(QObject *sender);
    void doBack(QObject *sender);
    // File > Browse History…, and the start page's History button: the history page with or
    // without a module (without one it only browses: Restore waits for a module, Back returns
    // to the start page).
    void browseHistory();
    void doRefresh2(QObject *sender);
    void doFilter(QObject *sender);
    void doRestore(QObject *sender);
    void doDeviceID(QObject *sender);
    int numberOfRowsInTableView() const;
    QString tableViewObjectValue(int row) const;
    int numberOfItemsInComboBox() const;
    QString comboBoxObjectValue(int index) const;

    // The device list and the narrowed list from a walk of the whole file off the main thread.
    void startHistoryScan();
    // The filter kept from the last run: narrowed to and shown chosen at once.
    void restoreFilter(const QString &serial);
    bool historyScanRunning() const { return scanRunning_; }
    // The history line table row `row` shows, or -1.
    int lineOfRow(int row) const { return rowLines.value(row, -1); }
    // The record row `row` shows, read again from the file by its line (restore's rule: fields
    // 0-16 and a full time); nothing when the line now holds another device's record.
    std::optional<QStringList> recordForRow(int row) const;
    // Exports the whole history, or the filtered device's records, as CSV to the path, off the
    // main thread; historyExported is emitted once the outcome has been shown.
    QFuture<CsvExport> exportHistoryTo(const QString &path);
    void exportHistory(QObject *sender); // asks for the file first
    HistoryPanel *historyPanel() const { return historyPanel_; }
    // The page's own form, built when the page is first shown (or a control of it first used).
    FormPage &page() const { return page_; }
    QLabel *historyScanLabel(); // builds the page
    QLabel *exportLabel() const { return exportLabel_; } // what the last export did

    // --- outlets
    ComboBox cbDeviceID;
    TableView tableView;
    Button btnFilter, btnRefresh2, btnBack, btnRestore;

    // --- members
    QStringList aBuffer;   // the history list entries, one per table row
    QList<int> rowLines;   // the history line each row was built from
    QString rowsSerial;    // the serial number the shown rows are narrowed to; empty: the first lines
    QStringList mycArray;  // items of the device-ID combo box: all devices, then each serial number
    QStringList deviceSerials; // the serial number of each item; empty for all devices
    QString filterID;      // the serial number the list is narrowed to; empty: every record

signals:
    void historyScanned();
    void historyExported();
    void rowsShown(); // the list's rows (aBuffer) were replaced, whether or not the list is built yet

private:
    void installHistoryViews(MainWindow *window); // the record panel, the export's label, File > Export History
    void bindForm(); // the page's form is built: its actions, the list beside the panel, what it shows
    void showScanNote(const QString &text);
    // The list of the file's first lines and the name lookup (shown when the list is not
    // narrowed); false when the text was too short to list.
    bool showListing();
    void fillDeviceList(int chosen);
    void showRows(QStringList entries, QList<int> lines, const QString &serial);
    void showHistoryBrowse(const HistoryBrowse &browse);
    void showDevices(const QList<DeviceEntry> &devices);
    void showSelectedRecord();
    QString connectedSerial() const;

    HalvorixAppDelegate &app_;
    bool browsedWithoutModule_ = false; // the page was opened from the start page, no module at hand
    MainWindow *window_;
    FormPage &page_;
    std::unique_ptr<Ui::HistoryForm> form_;
    HistoryPanel *historyPanel_ = nullptr;
    std::unique_ptr<HistoryPanel> panelBeforeBuilt_; // owned here until the page takes it
    QLabel *scanLabel_ = nullptr;
    QString scanNote_; // what the scan label says, or will say once built
    QLabel *exportLabel_ = nullptr;
    bool scanRunning_ = false;
    int scanGeneration_ = 0;
    int detailsGeneration_ = 0;
    // What the walk of the whole file found, shared with the jobs that read it.
    std::shared_ptr<HistoryIndexCache> index_;
    // Last, so it ends first: its end waits for the jobs still running.
    std::unique_ptr<HistoryJobs> historyJobs_;
};
