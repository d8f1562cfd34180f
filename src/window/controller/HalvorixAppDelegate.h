#pragma once
// The application shell: it builds the window's pages over one module session and carries
// start-up, quitting, the application-data store, the Edit menu, the release notes and the
// About box. The pages each own their part of the window and reach each other through it:
// the start page's programmer link, the device page, its unsent edits and write steps, the
// history page, the run feedback and the safeguards of a write. What the technician edits is
// the settings draft beside the session; no page keeps module state of its own.
#include "base/Diagnostics.h"
#include "session/ModuleSession.h"
#include "session/SettingsDraft.h"
#include "settings/Restrictions.h"
#include "ui/Alerts.h"
#include "ui/Controls.h"

#include <QObject>
#include <functional>
#include <memory>

class ApplicationData;
class DevicePage;
class HistoryPage;
class MainWindow;
class ModuleLink;
class ProgrammerStart;
class RunFeedback;
class Safeguards;
class UnsentEdits;
class WriteGuard;
class WriteSteps;

class HalvorixAppDelegate : public QObject
{
    Q_OBJECT
public:
    // The alerts go to the presenter (message boxes, or a test's recorder); the build's
    // restrictions and diagnostic levels hold unless set otherwise.
    HalvorixAppDelegate(MainWindow *window, AlertPresenter &alerts, QObject *parent = nullptr);
    ~HalvorixAppDelegate() override;

    // --- the pages
    ModuleLink &link() { return *link_; }
    DevicePage &device() { return *device_; }
    const DevicePage &device() const { return *device_; }
    UnsentEdits &edits() { return *edits_; }
    WriteSteps &writes() { return *writes_; }
    HistoryPage &history() { return *history_; }
    RunFeedback &feedback() { return *feedback_; }
    ProgrammerStart &programmerStart() { return *programmerStart_; }
    Safeguards &safeguards() { return *safeguards_; } // verification, backups, checked restores
    WriteGuard &writeGuard() { return *writeGuard_; } // stop, close and quit while the module is written

    ModuleSession &session() { return session_; }
    // What the technician is editing; the controls show it and write their edits into it.
    SettingsDraft &draft() { return draft_; }
    const SettingsDraft &draft() const { return draft_; }
    const ModuleSession &session() const { return session_; }
    Alerts &alerts() { return alerts_; }
    // The restricted editor's limits, handed to every validation; start-up applies them to the window.
    Restrictions restrictions() const { return restrictions_; }
    void setRestrictions(Restrictions restrictions) { restrictions_ = restrictions; }
    // The diagnostic levels: they switch the logging categories and decide the log views.
    DiagnosticLevels diagnosticLevels() const { return diagnostics_; }
    void setDiagnosticLevels(const DiagnosticLevels &levels);

    // --- start-up and quitting
    void awakeFromNib();
    void logIT(const QString &text);
    bool windowShouldClose();
    MainWindow *window() const { return window_; }
    // Asks the application to quit through the quit path; answers whether it will quit now. While
    // the module is written it asks, and a chosen quit comes by itself after the write.
    bool requestQuit();
    // How an accepted quit ends the program; tests replace it to observe the request.
    std::function<void()> quitApplication;
    // The application-data store (File > Save), saved or asked about before the program quits.
    ApplicationData &applicationData() { return *data_; }

    // The window's pages (start, device, history), shown by the window's own buttons.
    TabView tabMain;

signals:
    // Emitted after each run's end has been shown, so tests and benchmarks can wait for it.
    void runFinished();
    // Emitted when a walk of the history has been shown (device list, narrowed list, story).
    void historyScanned();
    void historyExported();

private:
    void bindMenus();
    void installEepromView(); // Module > EEPROM...

    MainWindow *window_;
    Alerts alerts_;
    Restrictions restrictions_ = Restrictions::ofBuild();
    DiagnosticLevels diagnostics_ = DiagnosticLevels::ofBuild();
    ModuleSession session_;
    SettingsDraft draft_{session_}; // before the pages, so it has taken a read when they show it
    ApplicationData *data_ = nullptr; // a child of the controller

    std::unique_ptr<RunFeedback> feedback_;
    std::unique_ptr<ModuleLink> link_;
    std::unique_ptr<DevicePage> device_;
    std::unique_ptr<UnsentEdits> edits_;
    std::unique_ptr<WriteSteps> writes_;
    // Last, so it ends first: its end waits for the history jobs still running.
    std::unique_ptr<HistoryPage> history_;
    Safeguards *safeguards_ = nullptr; // a child of the controller
    WriteGuard *writeGuard_ = nullptr; // a child of the controller
    ProgrammerStart *programmerStart_ = nullptr; // a child of the controller
};
