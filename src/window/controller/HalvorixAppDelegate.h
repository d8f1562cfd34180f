#pragma once
// The window's controller: it holds every control of the window as a named outlet and carries
// every user action. Each action reads the controls, asks the module session to do the work,
// and shows the outcome; the session holds the module's state.
#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "ui/Alerts.h"
#include "ui/Controls.h"

class MainWindow;
class QTimer;
class QUndoStack;
class RowsModel;
class DataStore;
class QTextBrowser;
class QWidget;
class ProgrammerStart;
class Safeguards;
class QLineEdit;
class BusyIndicator;
class ProgrammerLog;
class QLabel;
class HistoryJobs;
class HistoryPanel;

#include "base/Diagnostics.h"
#include "history/HistoryBrowse.h"
#include "history/HistoryCsv.h"
#include "session/ModuleSession.h"
#include "settings/Restrictions.h"
#include "settings/Validation.h"

class HalvorixAppDelegate : public QObject
{
    Q_OBJECT
public:
    // The alerts go to the presenter (message boxes, or a test's recorder); the build's
    // restrictions and diagnostic levels hold unless set otherwise.
    HalvorixAppDelegate(MainWindow *window, AlertPresenter &alerts, QObject *parent = nullptr);
    ~HalvorixAppDelegate() override;

    Alerts &alerts() { return alerts_; }
    // The restricted editor's limits, handed to every validation; start-up applies them to the window.
    Restrictions restrictions() const { return restrictions_; }
    void setRestrictions(Restrictions restrictions) { restrictions_ = restrictions; }
    // The diagnostic levels: they switch the logging categories and decide the log views.
    DiagnosticLevels diagnosticLevels() const { return diagnostics_; }
    void setDiagnosticLevels(const DiagnosticLevels &levels);

    // --- application shell (app/)
    void awakeFromNib();
    void applicationDidFinishLaunching();
    void logIT(const QString &text);
    bool windowShouldClose();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    void doDeviceID(QObject *sender);
    bool ensureLocateDBExists() const { return true; }
    MainWindow *window() const { return window_; }
    void setWindow(MainWindow *window) { window_ = window; }
    // Asks the application to quit through the quit path; answers whether it will quit.
    bool requestQuit();
    // How an accepted quit ends the program; tests replace it to observe the request.
    std::function<void()> quitApplication;

    // --- application-data store, quitting and release notes (app/)
    enum class TerminateReply { Now, Cancel };
    QString applicationFilesDirectory() const;
    bool managedObjectModel();
    DataStore *persistentStoreCoordinator();
    DataStore *managedObjectContext();
    QUndoStack *windowWillReturnUndoManager(QObject *window);
    void saveAction(QObject *sender);
    TerminateReply applicationShouldTerminate();
    void displayReleaseNotes(QObject *sender);
    void showAbout(QObject *sender);

    // --- programmer link (programmer/)
    void doConnect(QObject *sender);
    void doDisconnect(QObject *sender);
    void sleuth(QObject *sender);
    void after67(QObject *sender);
    void sleuth2(QObject *sender);
    void sleuth3(QObject *sender);
    // The menu's Program from Hex File: asks first, since it writes the module.
    void programFromHexAfterAsking();
    void scrollToVisible(QObject *ignored);
    void startCountdown(QObject *ignored);
    void advanceTimer(QTimer *timer);
    // The programmer to run: HALVORIX_PK2CMD, else the one chosen in the settings, else /usr/bin/pk2cmd.
    QString programmerPath() const;

    ModuleSession &session() { return session_; }
    ProgrammerStart &programmerStart() { return *programmerStart_; }
    Safeguards &safeguards() { return *safeguards_; } // verification, backups, checked restores
    const ModuleSession &session() const { return session_; }
    bool findRunning() const { return session_.isRunning(); }

    // --- EEPROM image
    QString load2string(int ignored) const;

    // --- settings editor (editor/)
    void loadFields(int n);
    void doSave(QObject *sender);
    void loadTubeRange();
    void doTubeType1(QObject *sender);
    void doTubeType2(QObject *sender);
    void doTubeType3(QObject *sender);
    void doTubeType4(QObject *sender);
    void enableActions(bool flag);
    void setUnEditBCAP(int ignored);
    void setEditBCAP();
    void setUnEditBCI(int ignored);
    void setEditBCI();
    void doIndBCAP(QObject *sender);
    void doIndBCI(QObject *sender);
    void doEditFC(QObject *sender);
    void doEditAmpName(QObject *sender);
    void doSaveAmpName(QObject *sender);
    void doResetTSH(QObject *sender);
    void doResetDWA(QObject *sender);
    void doResetF1(QObject *sender);
    void doResetF2(QObject *sender);
    void doResetF3(QObject *sender);
    void doResetF4(QObject *sender);

    // --- history (history/)
    // The history record a write of the session's working image would add now.
    QString load2Record(int ignored) const;
    void loadFromRecord(int ignored);
    void doHistory(QObject *sender);
    void doBack(QObject *sender);
    void doRefresh2(QObject *sender);
    void doFilter(QObject *sender);
    void doRestore(QObject *sender);
    int numberOfRowsInTableView() const;
    QString tableViewObjectValue(int row) const;
    int numberOfItemsInComboBox() const;
    QString comboBoxObjectValue(int index) const;

    // --- history browsing (HistoryBrowsing.cpp): the device list and the narrowed list from a
    // walk of the whole file off the main thread, the selected record's fields, the chosen
    // device's story and the export.
    void startHistoryScan();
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
    QLabel *historyScanLabel() const { return scanLabel_; }

    // --- outlets
    TextView txtLog;
    Control txtLogScroll;
    TextField txtNotes, txtAmpName;
    TextField txtBCAP1, txtBCAP2, txtBCAP3, txtBCAP4;
    TextField txtBCI1, txtBCI2, txtBCI3, txtBCI4;
    TextField txtAT, txtFT, txtFC1, txtFC2;
    TextField txtVer, txtSerial, txtTotal, txtAudio, txtIdle;
    TextField txtT1, txtT2, txtT3, txtT4;
    TextField txtStatus, txtMessage;
    TextView resultsTextField;
    Control resultsTextScroll;
    ComboBox cbDeviceID;
    Button sleuthButton, btnSave, btnDisconnect, btnRefresh, btnHistory, btnFilter, btnRefresh2, btnBack,
        btnRestore;
    Button btnResetTSH, btnResetDWA, btnResetF1, btnResetF2, btnResetF3, btnResetF4;
    Button btnEditAmpName, btnSaveAmpName, btnIndBCAP, btnIndBCI, btnEditFC;
    TabView tabMain;
    TableView tableView;
    ComboBox cbTubeType1, cbTubeType2, cbTubeType3, cbTubeType4;
    Control boxInfo, boxTimer, boxFault;

    // Per-tube outlets, tube 1 first, for the operations that walk the four tubes.
    const std::array<TextField *, 4> txtBCAP{&txtBCAP1, &txtBCAP2, &txtBCAP3, &txtBCAP4};
    const std::array<TextField *, 4> txtBCI{&txtBCI1, &txtBCI2, &txtBCI3, &txtBCI4};
    const std::array<TextField *, 4> txtT{&txtT1, &txtT2, &txtT3, &txtT4};
    const std::array<ComboBox *, 4> cbTubeType{&cbTubeType1, &cbTubeType2, &cbTubeType3, &cbTubeType4};

    // --- members
    QStringList aBuffer;   // the history list entries, one per table row
    QList<int> rowLines;   // the history line each row was built from
    QString rowsSerial;    // the serial number the shown rows are narrowed to; empty: the first lines
    QStringList mycArray;  // items of the device-ID combo box: all devices, then each serial number
    QStringList deviceSerials; // the serial number of each item; empty for all devices
    QString filterID;      // the serial number the list is narrowed to; empty: every record

    // --- what the window says while the programmer works (RunFeedback.cpp)
    BusyIndicator *busyIndicator() const { return busy_; }
    ProgrammerLog *programmerLog() const { return log_; }
    // The indicator's Stop: stops the run in progress, or ends the wait for a read-back.
    void stopFromIndicator(QObject *sender);
    // Reads the run time limits (QSettings) into the session.
    void readRunTimeLimits();

    // --- edits not yet sent to the module (UnsentEdits.cpp)
    bool hasUnsentEdits() const;
    // Asks before unsent edits are dropped; true when there are none or they may go (they are
    // then put back to the module's values).
    bool mayDiscardEdits();
    QUndoStack *editStack() const { return edits_.get(); }
    // The settings fields that are compared with the module's image, in tab order.
    std::array<TextField *, 12> settingsFields();
    // The settings as the window's fields show them now, as a Save would take them (in common
    // mode tubes 2-4 take tube 1's value and type); the fields are left as they are.
    SettingsInput settingsInWindow() const;

signals:
    // Emitted after each run's end has been shown, so tests and benchmarks can wait for it.
    void runFinished();
    // Emitted when a walk of the history has been shown (device list, narrowed list, story).
    void historyScanned();
    void historyExported();

private:
    friend class Safeguards; // writes backups through the same update steps
    void bindActions();
    void bindSession();
    void showRunEnd(const RunEnd &end);
    void showConnected(bool anotherModule);
    // Everything a write does in the window before the session sends the image; false when
    // the write probe failed (its alert has been shown).
    bool beginUpdate();
    // After the session's write: the hex file's and the history's problems, and the listing.
    void finishUpdate(const WriteOutcome &outcome);
    void sendImageAsIs(const QString &notes);
    RecordText recordText() const;
    void doTubeType(int tube);
    // Common mode when the four tubes' values are equal, individual mode otherwise, toggle to match.
    void setBiasAudioMode(bool common);
    void setBiasIdleMode(bool common);
    void resetCounter(int counter);
    bool writeProbe(const QString &stage);

    MainWindow *window_;
    Alerts alerts_;
    Restrictions restrictions_ = Restrictions::ofBuild();
    DiagnosticLevels diagnostics_ = DiagnosticLevels::ofBuild();
    ModuleSession session_;
    std::unique_ptr<DataStore> store_;
    Safeguards *safeguards_ = nullptr; // a child of the controller
    ProgrammerStart *programmerStart_ = nullptr; // a child of the controller
    bool storeFolderFailed_ = false;
    QWidget *releaseNotesWindow_ = nullptr;
    bool installDesktopActions(); // Edit menu undo/redo and standard shortcuts, run as the controller is built

    void installRunFeedback();
    void showBusy();
    void showHint(const RunEnd &end);
    void logRunEnd(const RunEnd &end);
    // Back to the start page without asking (the module gave no data).
    void disconnectModule();
    void checkProgrammerOnStart();
    void installEditTracking();
    void markUnsentEdits();
    void forgetEdits();
    void installKeyboard(); // tab order, page keys, focus after a read, minimum size
    void focusFirstField();
    // Draws the window's new state now: the pauses of the save and of the history page block
    // the event loop, and input during them is left queued.
    void paintNow();

    BusyIndicator *busy_ = nullptr;
    ProgrammerLog *log_ = nullptr;
    QTimer *busyTick_ = nullptr;
    QElapsedTimer stepSince_; // the busy step's start
    QElapsedTimer runSince_;  // the programmer run's start, for its duration in the log
    std::unique_ptr<QUndoStack> edits_;
    QHash<QLineEdit *, QString> fieldText_; // each settings field's last text, the undo step's "before"
    void installHistoryViews(); // the record panel, the story chart, the scan label, File > Export History
    void showRows(QStringList entries, QList<int> lines, const QString &serial);
    void showHistoryBrowse(const HistoryBrowse &browse);
    void showDevices(const QList<DeviceEntry> &devices);
    void showSelectedRecord();
    QString connectedSerial() const;
    HistoryPanel *historyPanel_ = nullptr;
    QLabel *scanLabel_ = nullptr;
    bool scanRunning_ = false;
    int scanGeneration_ = 0;
    int detailsGeneration_ = 0;
    // Last, so it ends first: its end waits for the jobs still running.
    std::unique_ptr<HistoryJobs> historyJobs_;
};
