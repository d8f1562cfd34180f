#pragma once
// The history page: the list built from the history file, the amplifier-name lookup, the
// device filter and its walk of the whole file off the main thread, the selected record's
// fields and the chosen device's story beside the list, restore and File > Export History.
#include "controller/DeviceFilter.h"
#include "controller/HistoryRows.h"
#include "history/HistoryBrowse.h"
#include "ui/Controls.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class DevicePage;
class FormPage;
class HistoryExport;
class HistoryIndexCache;
class HistoryJobs;
class HistoryPanel;
class MainWindow;
class QLabel;
class UnsentEdits;
struct PageContext;
namespace Ui {
class HistoryForm;
}

class HistoryPage : public QObject
{
    Q_OBJECT
public:
    // A restore asks about unsent edits, then sendRestore writes the record's settings to the
    // module as one write, asking what it would change first; showRestored puts them on the
    // device page once that was confirmed. False: nothing was sent.
    using SendRestore = std::function<bool(const QStringList &fields, const std::function<void()> &showRestored)>;
    HistoryPage(PageContext &context, UnsentEdits &edits, DevicePage &device, SendRestore sendRestore);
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

    // The device list and the narrowed list from a walk of the whole file off the main thread.
    void startHistoryScan();
    bool historyScanRunning() const { return scanRunning_; }
    // The list's rows and the history lines they show.
    HistoryRows &rows() { return rows_; }
    const HistoryRows &rows() const { return rows_; }
    // File > Export History (historyExported follows its end).
    HistoryExport &exporter() const { return *export_; }
    // The device list and the serial number the list is narrowed to.
    DeviceFilter &filter() { return filter_; }
    const DeviceFilter &filter() const { return filter_; }
    HistoryPanel *historyPanel() const { return historyPanel_; }
    // The page's own form, built when the page is first shown (or a control of it first used).
    FormPage &page() const { return page_; }
    QLabel *historyScanLabel(); // builds the page

    // --- outlets
    TableView tableView;
    Button btnFilter, btnRefresh2, btnBack, btnRestore;

signals:
    void historyScanned();
    void historyExported();
    void rowsShown(); // the list's rows were replaced, whether or not the list is built yet
    // A restore has begun (its record's settings are being put on the device page: sent false),
    // or was sent (true).
    void restoring(bool sent);

private:
    void installHistoryViews(MainWindow *window); // the record panel and File > Export History
    void bindForm(); // the page's form is built: its actions, the list beside the panel, what it shows
    void showScanNote(const QString &text);
    // The list of the file's first lines and the name lookup (shown when the list is not
    // narrowed); false when the text was too short to list.
    bool showListing();
    void showRows(QStringList entries, QList<int> lines, const QString &serial);
    void showHistoryBrowse(const HistoryBrowse &browse);
    void showSelectedRecord();
    QString connectedSerial() const;

    PageContext &context_;
    UnsentEdits &edits_;
    DevicePage &device_;
    SendRestore sendRestore_;
    bool browsedWithoutModule_ = false; // the page was opened from the start page, no module at hand
    MainWindow *window_;
    FormPage &page_;
    std::unique_ptr<Ui::HistoryForm> form_;
    HistoryPanel *historyPanel_ = nullptr;
    std::unique_ptr<HistoryPanel> panelBeforeBuilt_; // owned here until the page takes it
    QLabel *scanLabel_ = nullptr;
    QString scanNote_; // what the scan label says, or will say once built
    HistoryRows rows_;
    DeviceFilter filter_;
    bool scanRunning_ = false;
    int scanGeneration_ = 0;
    int detailsGeneration_ = 0;
    // What the walk of the whole file found, shared with the jobs that read it.
    std::shared_ptr<HistoryIndexCache> index_;
    std::unique_ptr<HistoryExport> export_;
    // Last, so it ends first: its end waits for the jobs still running.
    std::unique_ptr<HistoryJobs> historyJobs_;
};
