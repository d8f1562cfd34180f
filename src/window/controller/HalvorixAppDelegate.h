#pragma once
// The application shell: it makes the window's pages over one module session and its settings
// draft, hands each what it needs (PageContext and the collaborators it names), wires their
// signals to each other, and carries start-up, quitting and the menus' entries of its own. The
// pages observe the session and the draft; no page keeps module state of its own, and none
// reaches another through the shell.
#include "base/Diagnostics.h"
#include "controller/PageContext.h"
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
class ProfileActions;
class ProgrammerStart;
class ReportActions;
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
    void wirePages(ProfileActions &profiles, ReportActions &reports);
    void installEepromView(); // Module > EEPROM...

    MainWindow *window_;
    Alerts alerts_;
    Restrictions restrictions_ = Restrictions::ofBuild();
    DiagnosticLevels diagnostics_ = DiagnosticLevels::ofBuild();
    ModuleSession session_;
    SettingsDraft draft_{session_}; // before the pages, so it has taken a read when they show it
    ActionSwitch actions_;
    PageContext context_;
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
