#pragma once
// A real main window and its pages in a scratch home folder, running against the simulated
// programmer, with alerts recorded and answered and the system log captured.
#include "controller/DevicePage.h"
#include "controller/HalvorixAppDelegate.h"
#include "controller/HistoryPage.h"
#include "controller/ModuleLink.h"
#include "controller/RunFeedback.h"
#include "controller/Safeguards.h"
#include "controller/UnsentEdits.h"
#include "controller/WriteSteps.h"
#include "ui/Alerts.h"
#include "ui/MainWindow.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <memory>

struct RecordingAlerts : AlertPresenter
{
    QList<AlertRequest> asked;
    QList<AppError> errors;
    QList<int> answers;          // taken in order; 1 (the default button) when empty
    bool recoverErrors = false;
    std::function<void()> whileOpen; // runs while an alert "waits", e.g. to spin the event loop
    AlertPresenter *showWith = nullptr; // when set, the alert is shown by it and its answer taken
    QList<FileRequest> filesAsked;   // files to open
    QList<FileRequest> savesAsked;   // files to write
    QStringList filesChosen;         // the answers to both, taken in order; cancelled (empty) when none is left
    int runAlert(const AlertRequest &request) override;
    bool presentError(const AppError &error) override;
    QString chooseFileToOpen(const FileRequest &request) override;
    QString chooseFileToSave(const FileRequest &request) override;
    QStringList messages() const;
};

class AppHarness
{
public:
    AppHarness();
    ~AppHarness();

    // Runs the start-up sequence; alerts and quit requests are recorded.
    void start();
    // Quits the program (its window and controller go) and starts it again in the same home
    // folder, with the same simulated module.
    void restart();
    // Builds every page of the window that is built on first show, as if each had been shown,
    // so its controls can be found by name.
    void buildPages() const;
    // Clicks Connect and waits for the read to be judged.
    bool connectModule(int timeoutMs = 15000);
    // Waits until the next programmer run has been judged (processFinished ran).
    bool waitForRun(int timeoutMs = 15000);
    // Runs the event loop until the predicate holds or the time is up.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs = 15000);

    QString homeFile(const QString &name) const;
    QByteArray readHomeFile(const QString &name) const;
    void writeHomeFile(const QString &name, const QByteArray &bytes) const;

    // The simulated module: its 128 bytes, a fault to play, and the command lines it was given.
    QByteArray moduleBytes() const;
    void setModuleBytes(const QByteArray &bytes) const;
    static void setFault(const QString &fault); // empty: none
    QList<QStringList> programmerCalls() const;

    // The pages, as the tests reach them.
    DevicePage &device() const { return controller->device(); }
    HistoryPage &history() const { return controller->history(); }
    ModuleLink &link() const { return controller->link(); }
    RunFeedback &feedback() const { return controller->feedback(); }
    UnsentEdits &edits() const { return controller->edits(); }

    // The device page's controls by object name ("txtBCAP1"), or a tube's (0-3) by the name
    // without its number ("txtBCAP", 0): the tests' one way to them. Finding a control does not
    // build the page; using it does.
    TextField &field(const char *name) const { return outlet<TextField>(QLatin1StringView(name)); }
    TextField &field(const char *stem, int tube) const { return outlet<TextField>(ofTube(stem, tube)); }
    Button &button(const char *name) const { return outlet<Button>(QLatin1StringView(name)); }
    ComboBox &tubeType(int tube) const { return outlet<ComboBox>(ofTube("cbTubeType", tube)); }
    std::array<ComboBox *, 4> tubeTypes() const;
    Control &box(const char *name) const { return outlet<Control>(QLatin1StringView(name)); }

    QTemporaryDir home;
    RecordingAlerts alerts;
    QStringList systemLogLines;
    int quitRequests = 0;
    int runsFinished = 0;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<HalvorixAppDelegate> controller;

private:
    void build();
    static QString ofTube(const char *stem, int tube) { return QLatin1StringView(stem) + QString::number(tube + 1); }
    Control &control(const QString &name) const;
    template <class C>
    C &outlet(const QString &name) const
    {
        C *control = dynamic_cast<C *>(&this->control(name));
        if (!control)
            qFatal("The device page's control %s is of another kind", qPrintable(name));
        return *control;
    }
};
