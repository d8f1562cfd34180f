// The controller's construction, its binding to the window, start-up and diagnostics.
#include "controller/HalvorixAppDelegate.h"

#include "controller/DataStore.h"
#include "controller/ProgrammerStart.h"
#include "controller/Safeguards.h"
#include "memory/EepromView.h"
#include "base/SystemLog.h"
#include "base/WriteProbe.h"
#include "history/HistoryFile.h"
#include "history/HistoryJobs.h"
#include "ui/Alerts.h"
#include "ui/MainWindow.h"
#include "ui/ProgrammerLog.h"
#include "ui/RowsModel.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTabBar>
#include <QUndoStack>

HalvorixAppDelegate::HalvorixAppDelegate(MainWindow *window, AlertPresenter &alerts, QObject *parent)
    : QObject(parent),
      txtLog(window->ui.txtLog), txtLogScroll(window->ui.txtLogScroll),
      txtNotes(window->ui.txtNotes), txtAmpName(window->ui.txtAmpName),
      txtBCAP1(window->ui.txtBCAP1), txtBCAP2(window->ui.txtBCAP2), txtBCAP3(window->ui.txtBCAP3),
      txtBCAP4(window->ui.txtBCAP4),
      txtBCI1(window->ui.txtBCI1), txtBCI2(window->ui.txtBCI2), txtBCI3(window->ui.txtBCI3),
      txtBCI4(window->ui.txtBCI4),
      txtAT(window->ui.txtAT), txtFT(window->ui.txtFT), txtFC1(window->ui.txtFC1), txtFC2(window->ui.txtFC2),
      txtVer(window->ui.txtVer), txtSerial(window->ui.txtSerial), txtTotal(window->ui.txtTotal),
      txtAudio(window->ui.txtAudio), txtIdle(window->ui.txtIdle),
      txtT1(window->ui.txtT1), txtT2(window->ui.txtT2), txtT3(window->ui.txtT3), txtT4(window->ui.txtT4),
      txtStatus(window->ui.txtStatus), txtMessage(window->ui.txtMessage),
      resultsTextField(window->ui.resultsTextField), resultsTextScroll(window->ui.resultsTextScroll),
      cbDeviceID(window->ui.cbDeviceID),
      sleuthButton(window->ui.sleuthButton), btnSave(window->ui.btnSave), btnDisconnect(window->ui.btnDisconnect),
      btnRefresh(window->ui.btnRefresh), btnHistory(window->ui.btnHistory), btnFilter(window->ui.btnFilter),
      btnRefresh2(window->ui.btnRefresh2), btnBack(window->ui.btnBack), btnRestore(window->ui.btnRestore),
      btnResetTSH(window->ui.btnResetTSH), btnResetDWA(window->ui.btnResetDWA),
      btnResetF1(window->ui.btnResetF1), btnResetF2(window->ui.btnResetF2), btnResetF3(window->ui.btnResetF3),
      btnResetF4(window->ui.btnResetF4),
      btnEditAmpName(window->ui.btnEditAmpName), btnSaveAmpName(window->ui.btnSaveAmpName),
      btnIndBCAP(window->ui.btnIndBCAP), btnIndBCI(window->ui.btnIndBCI), btnEditFC(window->ui.btnEditFC),
      tabMain(window->ui.tabMain),
      tableView(window->ui.tableView,
                new RowsModel([this] { return numberOfRowsInTableView(); },
                              [this](int row) { return tableViewObjectValue(row); }, window)),
      cbTubeType1(window->ui.cbTubeType1), cbTubeType2(window->ui.cbTubeType2),
      cbTubeType3(window->ui.cbTubeType3), cbTubeType4(window->ui.cbTubeType4),
      boxInfo(window->ui.boxInfo), boxTimer(window->ui.boxTimer), boxFault(window->ui.boxFault),
      window_(window), alerts_(alerts)
{
    applyDiagnosticLevels(diagnostics_);
    quitApplication = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
    window_->shouldClose = [this] { return windowShouldClose(); };
    bindActions();
    bindSession();
    safeguards_ = new Safeguards(*this);
    installEepromView(*this);
    installEditTracking();
    installDesktopActions();
    installRunFeedback();
    installKeyboard();
    installHistoryViews();
    // The pages are reached through the window's own buttons (Connect, History, Back), so the
    // device page is never shown without a module read into it.
    window_->ui.tabMain->tabBar()->hide();
    programmerStart_ = new ProgrammerStart(*window_, session_, alerts_, [this] { doConnect(sleuthButton.widget()); }, this);
    txtAmpName.setSelectable(false); // the amplifier-name edit mode starts closed
}

HalvorixAppDelegate::~HalvorixAppDelegate()
{
    // A run still in progress must not report to a half-destroyed controller.
    disconnect(&session_, nullptr, this, nullptr);
}

void HalvorixAppDelegate::bindActions()
{
    Ui::MainWindow &ui = window_->ui;
    const auto on = [this](QAbstractButton *button, void (HalvorixAppDelegate::*action)(QObject *)) {
        connect(button, &QAbstractButton::clicked, this, [this, button, action] { (this->*action)(button); });
    };
    on(ui.sleuthButton, &HalvorixAppDelegate::doConnect);
    on(ui.btnRefresh, &HalvorixAppDelegate::sleuth);
    on(ui.btnSave, &HalvorixAppDelegate::doSave);
    on(ui.btnDisconnect, &HalvorixAppDelegate::doDisconnect);
    on(ui.btnHistory, &HalvorixAppDelegate::doHistory);
    on(ui.btnFilter, &HalvorixAppDelegate::doFilter);
    on(ui.btnRefresh2, &HalvorixAppDelegate::doRefresh2);
    on(ui.btnBack, &HalvorixAppDelegate::doBack);
    on(ui.btnRestore, &HalvorixAppDelegate::doRestore);
    on(ui.btnResetTSH, &HalvorixAppDelegate::doResetTSH);
    on(ui.btnResetDWA, &HalvorixAppDelegate::doResetDWA);
    on(ui.btnResetF1, &HalvorixAppDelegate::doResetF1);
    on(ui.btnResetF2, &HalvorixAppDelegate::doResetF2);
    on(ui.btnResetF3, &HalvorixAppDelegate::doResetF3);
    on(ui.btnResetF4, &HalvorixAppDelegate::doResetF4);
    on(ui.btnEditAmpName, &HalvorixAppDelegate::doEditAmpName);
    on(ui.btnSaveAmpName, &HalvorixAppDelegate::doSaveAmpName);
    on(ui.btnIndBCAP, &HalvorixAppDelegate::doIndBCAP);
    on(ui.btnIndBCI, &HalvorixAppDelegate::doIndBCI);
    on(ui.btnEditFC, &HalvorixAppDelegate::doEditFC);

    using TubeAction = void (HalvorixAppDelegate::*)(QObject *);
    const std::array<std::pair<QComboBox *, TubeAction>, 4> tubeTypes{{
        {ui.cbTubeType1, &HalvorixAppDelegate::doTubeType1}, {ui.cbTubeType2, &HalvorixAppDelegate::doTubeType2},
        {ui.cbTubeType3, &HalvorixAppDelegate::doTubeType3}, {ui.cbTubeType4, &HalvorixAppDelegate::doTubeType4}}};
    for (const auto &[combo, action] : tubeTypes)
        connect(combo, &QComboBox::activated, this, [this, combo = combo, action = action] { (this->*action)(combo); });
    connect(ui.cbDeviceID, &QComboBox::activated, this, [this] { doDeviceID(window_->ui.cbDeviceID); });

    // Menu entries for actions that a button also offers go through that button, so they follow
    // its enabled state.
    const auto clicks = [](QAction *action, QAbstractButton *button) {
        connect(action, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    };
    clicks(ui.actionConnect, ui.sleuthButton);
    clicks(ui.actionSave, ui.btnSave);
    clicks(ui.actionRefresh, ui.btnRefresh);
    clicks(ui.actionHistory, ui.btnHistory);
    clicks(ui.actionDisconnect, ui.btnDisconnect);
    connect(ui.actionRead67, &QAction::triggered, this, [this] { after67(nullptr); });
    connect(ui.actionReadToHex, &QAction::triggered, this, [this] { sleuth2(nullptr); });
    connect(ui.actionProgramFromHex, &QAction::triggered, this, [this] { programFromHexAfterAsking(); });
    connect(ui.actionSaveStore, &QAction::triggered, this, [this] { saveAction(nullptr); });
    connect(ui.actionReleaseNotes, &QAction::triggered, this, [this] { displayReleaseNotes(nullptr); });
    connect(ui.actionAbout, &QAction::triggered, this, [this] { showAbout(nullptr); });
    connect(ui.actionQuit, &QAction::triggered, window_, &QWidget::close);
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
        txtLog.appendString(text);
    if (logged && log_)
        log_->append(text);
}

void HalvorixAppDelegate::awakeFromNib()
{
    startCountdown(nullptr);
    // A PNG rendered from resources/icons/halvorix.svg: PNG needs no image or icon-engine plugin,
    // so setting the icon loads nothing at start-up (the SVG is what the desktop install uses).
    const QIcon icon(QStringLiteral(":/icons/halvorix.png"));
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
        window_->setWindowIcon(icon);
    }
    aBuffer.clear();
    tableView.reloadData();
    resultsTextField.setHidden(true);
    resultsTextScroll.setHidden(true);
    txtLog.setHidden(true);
    txtLogScroll.setHidden(true);
    if (diagnostics_.level > 1) {
        txtLog.setHidden(false);
        txtLogScroll.setHidden(false);
    }
    if (diagnostics_.level > 2) {
        resultsTextField.setHidden(false);
        resultsTextScroll.setHidden(false);
    }
    loadTubeRange();
    if (restrictions_.restrictedEditor) {
        txtFT.setSelectable(false);
        txtFT.setEditable(false);
        txtFT.setBezeled(false);
        btnEditFC.setHidden(true);
        btnRestore.setHidden(true);
    }
    session_.setFiles(SessionFiles::inHome());
    const QString &dataFile = session_.files().hexFile;
    const QString &recordFile = session_.files().historyFile;
    const SeedOutcome seeded = session_.seedHistory();
    if (seeded.action == SeedOutcome::KeptNotUtf8 || seeded.action == SeedOutcome::KeptUnreadable)
        systemLog(QStringLiteral("Loading(0): history file %1 cannot be read as UTF-8 text; it is left as it is\n")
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
    readRunTimeLimits();
    checkProgrammerOnStart();
    tabMain.selectTabViewItemAtIndex(1);
    sleuthButton.widget()->setFocus(Qt::OtherFocusReason);
}

void HalvorixAppDelegate::applicationDidFinishLaunching() {}

void HalvorixAppDelegate::doDeviceID(QObject *) {}

bool HalvorixAppDelegate::windowShouldClose()
{
    // The window closes only when the quit goes ahead, so a cancelled quit keeps the program running.
    return requestQuit();
}

bool HalvorixAppDelegate::requestQuit()
{
    if (!mayDiscardEdits())
        return false;
    if (applicationShouldTerminate() == TerminateReply::Cancel)
        return false;
    quitApplication();
    return true;
}
