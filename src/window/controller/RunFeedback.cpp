#include "controller/RunFeedback.h"

#include "base/Diagnostics.h"
#include "base/IniFile.h"
#include "controller/DevicePage.h"
#include "controller/HalvorixAppDelegate.h"
#include "controller/ProgrammerStart.h"
#include "programmer/Hints.h"
#include "programmer/ProgrammerSetting.h"
#include "support/ProgrammerRunLog.h"
#include "ui/BusyIndicator.h"
#include "ui/FormPage.h"
#include "ui/MainWindow.h"
#include "ui/ProgrammerLog.h"
#include "ui_LogViews.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

namespace {


QString stepText(RunState state, int secondsLeft)
{
    switch (state) {
    case RunState::Idle: return {};
    case RunState::Reading: return RunFeedback::tr("Reading the module");
    case RunState::Writing: return RunFeedback::tr("Writing the module");
    case RunState::ReadingBack: return RunFeedback::tr("Reading back");
    case RunState::WaitingToReadBack: return RunFeedback::tr("Waiting to read back (%1 s)").arg(secondsLeft);
    }
    return {};
}

QString stepText(const ModuleSession &session)
{
    // The tick after the third counted one starts the read-back, within a second of it.
    const int left = std::max(1, ModuleSession::kTicksBeforeRead - session.countedTicks());
    return stepText(session.state(), left);
}

// Every step the indicator can show, for the room it keeps.
QStringList everyStep()
{
    QStringList steps;
    for (RunState state : {RunState::Reading, RunState::Writing, RunState::WaitingToReadBack, RunState::ReadingBack})
        steps.append(stepText(state, ModuleSession::kTicksBeforeRead));
    return steps;
}

} // namespace

RunFeedback::RunFeedback(HalvorixAppDelegate &app, MainWindow *window)
    : txtStatus(window->ui.txtStatus), txtMessage(window->ui.txtMessage),
      txtLog(*window->ui.pageDiagnostics, "txtLog"), txtLogScroll(*window->ui.pageDiagnostics, "txtLogScroll"),
      resultsTextField(*window->ui.pageDiagnostics, "resultsTextField"),
      resultsTextScroll(*window->ui.pageDiagnostics, "resultsTextScroll"), app_(app), window_(window)
{
    // The log views are shown only at the higher diagnostic levels: their form is built then.
    FormPage *views = window->ui.pageDiagnostics;
    views->hide();
    views->setForm([this](QWidget *content) {
        logViews_ = std::make_unique<Ui::LogViewsForm>();
        logViews_->setupUi(content);
    });
    connect(views, &FormPage::built, this, [this] { showLogViews({shownLevel_.value_or(0), 0}); });
    ModuleSession &session = app_.session();
    connect(&session, &ModuleSession::runStarted, this, [this] { resultsTextField.setString(QString()); });
    connect(&session, &ModuleSession::outputAppended, this, [this](const QString &chunk) {
        resultsTextField.appendString(chunk); // a hidden view is filled when it is shown
        if (!resultsTextField.isHidden())
            QTimer::singleShot(0, this, [this] { scrollToVisible(nullptr); });
    });
    showHint(QString());
    busyTick_ = new QTimer(this);
    busyTick_->setInterval(kBusyShownAfterMs); // its first tick shows the indicator
    connect(busyTick_, &QTimer::timeout, this, [this] { showBusy(true); });
    connect(&session, &ModuleSession::stateChanged, this, [this] {
        stepSince_.start();
        showBusy();
    });

    log_ = new ProgrammerLog(window_);
    window_->addDockWidget(Qt::BottomDockWidgetArea, log_);
    log_->hide();
    QAction *showLog = log_->toggleViewAction();
    showLog->setObjectName(QStringLiteral("actionProgrammerOutput"));
    window_->ui.menuView->addAction(showLog);
    connect(&session, &ModuleSession::runStarted, this, [this](const QStringList &words) {
        runSince_.start();
        showHint(QString());
        log_->startRun(words.join(u' '));
    });
    connect(&session, &ModuleSession::outputAppended, log_, &ProgrammerLog::append);
}

RunFeedback::~RunFeedback() = default;

void RunFeedback::showLogViews(const DiagnosticLevels &levels)
{
    shownLevel_ = levels.level;
    window_->ui.pageDiagnostics->setHidden(levels.level <= 1);
    if (!window_->ui.pageDiagnostics->isBuilt())
        return; // the views take the level when they are built
    txtLog.setHidden(levels.level <= 1);
    txtLogScroll.setHidden(levels.level <= 1);
    resultsTextField.setHidden(levels.level <= 2);
    resultsTextScroll.setHidden(levels.level <= 2);
}

void RunFeedback::scrollToVisible(QObject *)
{
    resultsTextField.scrollToEnd();
}

void RunFeedback::showBusy(bool tick)
{
    const ModuleSession &session = app_.session();
    const RunState state = session.state();
    const bool reading = state == RunState::Reading || state == RunState::ReadingBack;
    // Connect is the run toggle: pressed during a read it stops the read.
    window_->ui.sleuthButton->setText(reading ? tr("Stop") : tr("Connect"));
    if (state == RunState::Idle) {
        if (busy_)
            busy_->showIdle();
        busyTick_->stop();
        return;
    }
    // The tick runs from the first busy step to the last: its first one shows the indicator.
    BusyIndicator *busy = busyIndicator();
    busy->showStep(stepText(session), int(stepSince_.elapsed() / 1000), tick || !busy->isHidden());
    if (!busyTick_->isActive())
        busyTick_->start();
}

BusyIndicator *RunFeedback::busyIndicator()
{
    // Made for the first run: sizing it and laying out the status bar with it is work the
    // start-up does not need, as the indicator is hidden until a run has lasted a while.
    if (!busy_) {
        busy_ = new BusyIndicator(window_->statusBar());
        busy_->reserveFor(everyStep());
        window_->statusBar()->addWidget(busy_, 1);
        connect(busy_, &BusyIndicator::stopRequested, this, [this] { stopFromIndicator(busy_); });
    }
    return busy_;
}

void RunFeedback::stopFromIndicator(QObject *)
{
    ModuleSession &session = app_.session();
    if (session.isRunning()) {
        session.stop();
        return;
    }
    if (session.state() == RunState::WaitingToReadBack) {
        session.stopWaiting();
        app_.device().enableActions(true);
        txtMessage.setStringValue(tr("The read-back was stopped"));
        showHint(tr("The read-back was stopped: press Read again to see what the module holds."));
    }
}

void RunFeedback::logRunEnd(const RunEnd &end)
{
    const double seconds = runSince_.isValid() ? runSince_.elapsed() / 1000.0 : 0.0;
    const QString status = runlog::endWords(end);
    log_->endRun(tr("[%1, %2 s]\n").arg(status).arg(seconds, 0, 'f', 1));
}

void RunFeedback::showHint(const RunEnd &end)
{
    if (end.retrying)
        return; // the read-back is tried again shortly
    programmer::HintFacts facts;
    facts.verdict = end.verdict;
    facts.timedOut = end.timedOut;
    facts.noModuleData = end.verdict.kind == programmer::RunVerdict::Dump && end.dump != RunEnd::Accepted;
    facts.programmerPath = app_.session().currentCommand().value(0, app_.session().programmer());
    facts.howToChoose = app_.programmerStart().howToChoose();
    const QString hint = programmer::hintFor(facts);
    showHint(hint);
    // What the programmer said may be a matter of the bench: the check that says what to fix.
    if (!hint.isEmpty())
        hintCheckButton()->show();
}

QPushButton *RunFeedback::hintCheckButton()
{
    if (hintCheck_)
        return hintCheck_;
    QLabel *hint = window_->ui.lblHint;
    hintCheck_ = new QPushButton(tr("Check Programmer…"), hint->parentWidget());
    hintCheck_->setObjectName(QStringLiteral("btnHintCheckProgrammer"));
    hintCheck_->setToolTip(tr("Check the programmer, its USB device and its permissions, and say what to fix"));
    if (auto *layout = qobject_cast<QBoxLayout *>(hint->parentWidget()->layout()))
        layout->insertWidget(layout->indexOf(hint) + 1, hintCheck_, 0, Qt::AlignLeft);
    connect(hintCheck_, &QPushButton::clicked, this, [this] { app_.programmerStart().checkBench(); });
    return hintCheck_;
}

void RunFeedback::showHint(const QString &text)
{
    // An empty hint takes no room under the status line.
    window_->ui.lblHint->setText(text);
    window_->ui.lblHint->setHidden(text.isEmpty());
    if (hintCheck_)
        hintCheck_->hide();
}

void RunFeedback::showNotice(const QString &text)
{
    if (!notice_) {
        notice_ = new QLabel(window_);
        notice_->setObjectName(QStringLiteral("lblNotice"));
        notice_->setAccessibleName(tr("Notice"));
        notice_->setTextFormat(Qt::PlainText); // it names files and profiles
        window_->statusBar()->addPermanentWidget(notice_);
    }
    notice_->setText(text);
}

void RunFeedback::readRunTimeLimits()
{
    const programmer::RunTimeLimits limits =
        programmer::runTimeLimits(ModuleSession::kReadLimitMs, ModuleSession::kWriteLimitMs);
    app_.session().setRunTimeLimits(limits.readMs, limits.writeMs);
    for (const QString &refused : limits.refused) {
        logInfo(lcWindow(), QStringLiteral("Settings(1): %1\n").arg(refused));
        log_->append(refused + u'\n');
    }
}

void RunFeedback::paintNow()
{
    window_->repaint();
}
