// The shell's construction, the pages it builds, its menus, start-up and diagnostics.
#include "controller/HalvorixAppDelegate.h"

#include "base/SystemLog.h"
#include "base/WriteProbe.h"
#include "controller/ActionStates.h"
#include "controller/ApplicationData.h"
#include "controller/BundleActions.h"
#include "controller/DesktopIntegration.h"
#include "controller/DevicePage.h"
#include "controller/HistoryPage.h"
#include "controller/Keyboard.h"
#include "controller/LastTubeTypes.h"
#include "controller/ModuleLink.h"
#include "controller/ProfileActions.h"
#include "controller/ProgrammerStart.h"
#include "controller/ReportActions.h"
#include "controller/RunFeedback.h"
#include "controller/Safeguards.h"
#include "controller/UnsentEdits.h"
#include "controller/WindowMemory.h"
#include "controller/WriteGuard.h"
#include "controller/WriteSteps.h"
#include "history/HistoryFile.h"
#include "history/HistoryJobs.h"
#include "memory/EepromView.h"
#include "session/SimulatedImage.h"
#include "support/ProgrammerRunLog.h"
#include "ui/Alerts.h"
#include "ui/BusyIndicator.h"
#include "ui/FormPage.h"
#include "ui/MainWindow.h"
#include "ui/PageLayout.h"
#include "ui/ProgrammerLog.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QIcon>
#include <QTabBar>
#include <QUndoStack>

HalvorixAppDelegate::HalvorixAppDelegate(MainWindow *window, AlertPresenter &alerts, QObject *parent)
    : QObject(parent), tabMain(window->ui.tabMain), window_(window), alerts_(alerts),
      context_{session_, draft_, alerts_, restrictions_, *window, tabMain, actions_, [this](const QString &text) { logIT(text); }}
{
    applyDiagnosticLevels(diagnostics_);
    data_ = new ApplicationData(alerts_, *window_, this);
    quitApplication = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
    window_->shouldClose = [this] { return windowShouldClose(); };
    session_.runs().setHoldCheck([this] { return alerts_.isOpen(); });
    connect(&session_, &ModuleSession::logMessage, this, &HalvorixAppDelegate::logIT);
    // Each page binds its own controls; the order is the order their reactions to the session
    // and the draft run. A page is handed what it works with; what it tells others goes through
    // the signals wired below.
    const auto howToChoose = [this] { return programmerStart_->howToChoose(); };
    feedback_ = std::make_unique<RunFeedback>(context_, howToChoose);
    writes_ = std::make_unique<WriteSteps>(context_);
    device_ = std::make_unique<DevicePage>(context_, *writes_);
    edits_ = std::make_unique<UnsentEdits>(context_, device_->page(), device_->binder());
    link_ = std::make_unique<ModuleLink>(context_, *edits_, *writes_);
    history_ = std::make_unique<HistoryPage>(context_, *edits_, *device_,
                                             [this](const QStringList &fields, const std::function<void()> &showRestored) {
                                                 return safeguards_->restoreRecord(fields, showRestored);
                                             });
    bindMenus();
    safeguards_ = new Safeguards(context_, *history_, *writes_, *edits_,
                                 [this](const SimulatedImage &started) { return programmerStart_->startOnImage(started); }, this);
    writeGuard_ = new WriteGuard(context_, [this] { return requestQuit(); }, [this] { quitApplication(); }, this);
    auto *profiles = new ProfileActions(context_, this);                // File > Export Settings…, Apply Settings…
    auto *reports = new ReportActions(context_, *history_, this);       // File > Service Report…, Settings > Report…
    new BundleActions(context_, howToChoose, this);                     // Help > Save Support Bundle…
    new ProgrammerRunLog(session_);                                     // the last runs on disk, for a support bundle
    installEepromView();
    new ActionStates(context_, *device_, this); // after the Module menu is complete
    desktop::installActions(*window_, *edits_->editStack());
    new LastTubeTypes(context_, *device_, this); // before the tab order, which takes its button in its row
    keyboard::install(*window_, session_, device_->page(), *history_);
    programmerStart_ = new ProgrammerStart(*window_, session_, alerts_, [this] { link_->doConnect(link_->sleuthButton.widget()); }, this);
    wirePages(*profiles, *reports);
    // The start page's labels are plain text (cheap to lay out); the path is copied from their
    // context menu.
    auto *copyPath = new QAction(tr("Copy Programmer Path"), window_);
    copyPath->setObjectName(QStringLiteral("actionCopyProgrammerPath"));
    connect(copyPath, &QAction::triggered, this, [this] { QGuiApplication::clipboard()->setText(session_.programmerPick().path()); });
    window_->ui.lblProgrammer->addAction(copyPath);
    window_->ui.lblProgrammerCheck->addAction(copyPath);
}

void HalvorixAppDelegate::wirePages(ProfileActions &profiles, ReportActions &reports)
{
    RunFeedback *feedback = feedback_.get();
    ModuleLink *link = link_.get();
    DevicePage *device = device_.get();
    UnsentEdits *edits = edits_.get();
    HistoryPage *history = history_.get();
    // A module read and shown, in this order: the device page, the history's listing and the
    // name looked up in it, the unsent-edit marks; a module put away likewise.
    connect(link, &ModuleLink::moduleShown, device, [device] {
        device->showImage(2);
        device->setModuleShown(true);
        device->focusFirstField();
    });
    connect(link, &ModuleLink::moduleShown, history, [history] { history->loadFromRecord(0); });
    connect(link, &ModuleLink::moduleShown, edits, &UnsentEdits::markUnsentEdits);
    connect(link, &ModuleLink::moduleClosed, device, [device] { device->setModuleShown(false); });
    connect(link, &ModuleLink::moduleClosed, feedback, &RunFeedback::showDisconnected);
    connect(link, &ModuleLink::moduleClosed, edits, &UnsentEdits::markUnsentEdits);
    connect(link, &ModuleLink::runEndShown, feedback, &RunFeedback::showRunEnd);
    connect(link, &ModuleLink::runFinished, this, &HalvorixAppDelegate::runFinished);
    connect(link, &ModuleLink::hexFileChosen, safeguards_, &Safeguards::programHexFile);
    // The device page's buttons that other pages carry out, and what it says.
    connect(device, &DevicePage::readRequested, link, [link] { link->sleuth(nullptr); });
    connect(device, &DevicePage::disconnectRequested, link, [link] { link->doDisconnect(nullptr); });
    connect(device, &DevicePage::historyRequested, history, [history] { history->doHistory(nullptr); });
    connect(device, &DevicePage::hintGiven, feedback, qOverload<const QString &>(&RunFeedback::showHint));
    // The history page's buttons are switched with the device page's, once its form is built.
    connect(&history->page(), &FormPage::built, device, &DevicePage::showActionsEnabled);
    // A discard, a restore or an image file sent: the device page shows the session's image.
    const auto showImage = [device] { device->showImage(2); };
    connect(edits, &UnsentEdits::discarded, device, showImage);
    connect(history, &HistoryPage::restoring, device, [showImage](bool sent) {
        if (sent)
            showImage();
    });
    connect(history, &HistoryPage::restoring, feedback, &RunFeedback::showRestoring);
    connect(safeguards_, &Safeguards::imageWritten, device, showImage);
    connect(history, &HistoryPage::historyScanned, this, &HalvorixAppDelegate::historyScanned);
    connect(history, &HistoryPage::historyExported, this, &HalvorixAppDelegate::historyExported);
    // A write's steps: what the window says, and the history's listing once it is written.
    connect(writes_.get(), &WriteSteps::updateBegun, feedback, &RunFeedback::showUpdating);
    connect(writes_.get(), &WriteSteps::hintGiven, feedback, qOverload<const QString &>(&RunFeedback::showHint));
    connect(writes_.get(), &WriteSteps::written, history, [history] { history->loadFromRecord(1); });
    connect(writes_.get(), &WriteSteps::readFirstShown, feedback, &RunFeedback::showRunEnd);
    connect(feedback, &RunFeedback::checkProgrammerRequested, programmerStart_, &ProgrammerStart::checkBench);
    connect(writeGuard_, &WriteGuard::noteGiven, feedback, [feedback](const QString &text) { feedback->busyIndicator()->showNote(text); });
    connect(&profiles, &ProfileActions::noticeGiven, feedback, &RunFeedback::showNotice);
    connect(&reports, &ReportActions::noticeGiven, feedback, &RunFeedback::showNotice);
}

HalvorixAppDelegate::~HalvorixAppDelegate()
{
    // A run still in progress must not report to a half-destroyed window.
    const QObject *receivers[] = {this, feedback_.get(), link_.get(), device_.get(), edits_.get(), history_.get(), safeguards_};
    for (const QObject *receiver : receivers)
        disconnect(&session_, nullptr, receiver, nullptr);
}

void HalvorixAppDelegate::bindMenus()
{
    Ui::MainWindow &ui = window_->ui;
    // Menu entries for actions that a button also offers go through that button, so they follow
    // its enabled state.
    const auto clicks = [this](QAction *action, const Button &button) {
        connect(action, &QAction::triggered, this, [&button] {
            if (button.isEnabled())
                button.button()->click();
        });
    };
    clicks(ui.actionConnect, link_->sleuthButton);
    clicks(ui.actionSave, device_->menuButton(DevicePage::MenuButton::Save));
    clicks(ui.actionRefresh, device_->menuButton(DevicePage::MenuButton::Refresh));
    clicks(ui.actionHistory, device_->menuButton(DevicePage::MenuButton::History));
    clicks(ui.actionDisconnect, device_->menuButton(DevicePage::MenuButton::Disconnect));
    connect(ui.actionRead67, &QAction::triggered, this, [this] { link_->after67(nullptr); });
    connect(ui.actionReadToHex, &QAction::triggered, this, [this] { link_->sleuth2(nullptr); });
    connect(ui.actionProgramFromHex, &QAction::triggered, link_.get(), &ModuleLink::programFromChosenHexFile);
    connect(ui.actionSaveStore, &QAction::triggered, this, [this] { data_->saveAction(nullptr); });
    connect(ui.actionReleaseNotes, &QAction::triggered, this, [this] { desktop::displayReleaseNotes(*window_); });
    connect(ui.actionAbout, &QAction::triggered, this, [this] { desktop::showAbout(alerts_); });
    connect(ui.actionQuit, &QAction::triggered, window_, &QWidget::close);
}

void HalvorixAppDelegate::installEepromView()
{
    auto *action = new QAction(tr("&EEPROM\u2026"), this);
    action->setObjectName(QStringLiteral("actionEeprom"));
    action->setToolTip(tr("The module's cells as read, named, and what a Save would change"));
    window_->ui.menuModule->insertAction(window_->ui.actionDisconnect, action);
    connect(action, &QAction::triggered, window_, [this] {
        auto *view = window_->findChild<EepromView *>();
        if (!view)
        {
            view = new EepromView(session_, draft_, restrictions_, alerts_, window_);
            connect(view, &EepromView::simulateRequested, this, [this, view](const EepromImage &image, const QString &name) {
                if (programmerStart_->startOnImage(startSimulatorOnImage(image, name)))
                    view->close();
            });
        }
        view->reload();
        view->show();
        view->raise();
        view->activateWindow();
    });
}

void HalvorixAppDelegate::setDiagnosticLevels(const DiagnosticLevels &levels)
{
    diagnostics_ = levels;
    applyDiagnosticLevels(levels);
}

void HalvorixAppDelegate::logIT(const QString &text)
{
    const bool logged = lcWindow().isInfoEnabled();
    if (logged)
        systemLog(text);
    if (logged && diagnostics_.level >= 2)
        feedback_->txtLog.appendString(text);
    if (logged)
        feedback_->programmerLog()->append(text);
}

void HalvorixAppDelegate::awakeFromNib()
{
    if (lcWindow().isDebugEnabled())
        logIT(QStringLiteral("App(0): Timer staritng\n"));
    session_.readBack().restartCount();
    // A PNG rendered from resources/icons/halvorix.svg: PNG needs no image or icon-engine plugin,
    // so setting the icon loads nothing at start-up (the SVG is what the desktop install uses).
    const QIcon icon(QStringLiteral(":/icons/halvorix.png"));
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
        window_->setWindowIcon(icon);
    }
    history_->rows().clear();
    history_->tableView.reloadData();
    feedback_->showLogViews(diagnostics_);
    device_->loadTubeRange();
    // The restricted editor's locks, the guide and the edit modes are the device page's, given
    // when it is built.
    session_.setFiles(SessionFiles::inHome());
    const QString &dataFile = session_.files().hexFile;
    const QString &recordFile = session_.files().historyFile;
    const SeedOutcome seeded = session_.history().seed();
    if (seeded.action == SeedOutcome::KeptNotUtf8 || seeded.action == SeedOutcome::KeptUnreadable)
        logIT(QStringLiteral("Loading(0): history file %1 cannot be read as UTF-8 text; it is left as it is\n")
                      .arg(recordFile));

    seedProbeGenerator();
    const QString probe = nextProbeText();
    QString cause;
    const bool probed = session_.probeHexFile(probe, &cause);
    logIT(QStringLiteral("Loading(0): loading from file %1\n").arg(dataFile));
    if (!probed) {
        alerts_.run({QStringLiteral("Error"),
                           QStringLiteral("Failed opening the app, loading(0): loading from file %1\n%2\n").arg(dataFile, probe),
                           QStringLiteral("OK"), QString(), cause});
        requestQuit();
        return;
    }
    feedback_->readRunTimeLimits();
    programmerStart_->checkAfterFirstFrame();
    tabMain.selectTabViewItemAtIndex(PageContext::kStartPage);
    link_->sleuthButton.widget()->setFocus(Qt::OtherFocusReason);
    refreshLayouts(window_);
    if (!windowmemory::restore(*history_, window_))
        fitToScreen(window_);
}

bool HalvorixAppDelegate::windowShouldClose()
{
    // The window closes only when the quit goes ahead, so a cancelled quit keeps the program running.
    return requestQuit();
}

bool HalvorixAppDelegate::requestQuit()
{
    // A write in progress is finished and read back first; the quit then comes by itself.
    if (!writeGuard_->mayQuitNow())
        return false;
    if (!edits_->mayDiscardEdits())
        return false;
    if (data_->applicationShouldTerminate() == ApplicationData::TerminateReply::Cancel)
        return false;
    windowmemory::keep(*history_, window_);
    quitApplication();
    return true;
}
