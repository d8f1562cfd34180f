// What the window says while the programmer works and after it failed: the status bar's busy
// indicator with its Stop button, the hint line of what to check, the start page's programmer
// check, the Programmer Output pane, and the run time limits from the settings.
#include "controller/HalvorixAppDelegate.h"

#include "controller/ProgrammerStart.h"
#include "programmer/Hints.h"
#include "ui/BusyIndicator.h"
#include "ui/MainWindow.h"
#include "ui/ProgrammerLog.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

namespace {

// The settings file: ~/.config/Halvorix/Halvorix.conf.
QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Halvorix/Halvorix.conf");
}

int limitMs(const QSettings &settings, const QString &key, int defaultMs)
{
    bool ok = false;
    const double seconds = settings.value(key).toDouble(&ok);
    return ok && seconds > 0 && seconds < 24 * 3600 ? int(seconds * 1000) : defaultMs;
}

QString stepText(const ModuleSession &session)
{
    switch (session.state()) {
    case RunState::Idle: return {};
    case RunState::Reading: return HalvorixAppDelegate::tr("Reading the module");
    case RunState::Writing: return HalvorixAppDelegate::tr("Writing the module");
    case RunState::ReadingBack: return HalvorixAppDelegate::tr("Reading back");
    case RunState::WaitingToReadBack: {
        // The tick after the third counted one starts the read-back, within a second of it.
        const int left = std::max(1, ModuleSession::kTicksBeforeRead - session.countedTicks());
        return HalvorixAppDelegate::tr("Waiting to read back (%1 s)").arg(left);
    }
    }
    return {};
}

} // namespace

void HalvorixAppDelegate::installRunFeedback()
{
    busy_ = new BusyIndicator(window_->statusBar());
    window_->statusBar()->addWidget(busy_, 1);
    connect(busy_, &BusyIndicator::stopRequested, this, [this] { stopFromIndicator(busy_); });
    busyTick_ = new QTimer(this);
    busyTick_->setInterval(250);
    connect(busyTick_, &QTimer::timeout, this, &HalvorixAppDelegate::showBusy);
    connect(&session_, &ModuleSession::stateChanged, this, [this] {
        stepSince_.start();
        showBusy();
    });

    log_ = new ProgrammerLog(window_);
    window_->addDockWidget(Qt::BottomDockWidgetArea, log_);
    log_->hide();
    QAction *showLog = log_->toggleViewAction();
    showLog->setObjectName(QStringLiteral("actionProgrammerOutput"));
    window_->ui.menuView->addAction(showLog);
    connect(&session_, &ModuleSession::runStarted, this, [this](const QStringList &words) {
        runSince_.start();
        window_->ui.lblHint->clear();
        log_->append(QStringLiteral("$ %1\n").arg(words.join(u' ')));
    });
    connect(&session_, &ModuleSession::outputAppended, log_, &ProgrammerLog::append);
}

void HalvorixAppDelegate::showBusy()
{
    const RunState state = session_.state();
    const bool reading = state == RunState::Reading || state == RunState::ReadingBack;
    // Connect is the run toggle: pressed during a read it stops the read.
    window_->ui.sleuthButton->setText(reading ? tr("Stop") : tr("Connect"));
    if (state == RunState::Idle) {
        busy_->showIdle();
        busyTick_->stop();
        return;
    }
    busy_->showStep(stepText(session_), int(stepSince_.elapsed() / 1000));
    if (!busyTick_->isActive())
        busyTick_->start();
}

void HalvorixAppDelegate::stopFromIndicator(QObject *)
{
    if (session_.isRunning()) {
        session_.stop();
        return;
    }
    if (session_.state() == RunState::WaitingToReadBack) {
        session_.stopWaiting();
        enableActions(true);
        window_->ui.lblHint->setText(tr("The read-back was stopped: press Read again to see what the module holds."));
    }
}

void HalvorixAppDelegate::logRunEnd(const RunEnd &end)
{
    const double seconds = runSince_.isValid() ? runSince_.elapsed() / 1000.0 : 0.0;
    QString status;
    if (end.timedOut)
        status = tr("stopped: no answer within the time limit");
    else if (end.exitCode)
        status = tr("exit status %1").arg(*end.exitCode);
    else if (end.verdict.kind == programmer::RunVerdict::CouldNotStart)
        status = tr("not started");
    else
        status = tr("stopped");
    log_->append(tr("[%1, %2 s]\n").arg(status).arg(seconds, 0, 'f', 1));
}

void HalvorixAppDelegate::showHint(const RunEnd &end)
{
    if (end.retrying)
        return; // the read-back is tried again shortly
    programmer::HintFacts facts;
    facts.verdict = end.verdict;
    facts.timedOut = end.timedOut;
    facts.noModuleData = end.verdict.kind == programmer::RunVerdict::Dump && end.dump != RunEnd::Accepted;
    facts.programmerPath = session_.currentCommand().value(0, programmerPath());
    facts.howToChoose = programmerStart_->howToChoose();
    window_->ui.lblHint->setText(programmer::hintFor(facts));
}

void HalvorixAppDelegate::checkProgrammerOnStart()
{
    programmerStart_->check();
}

void HalvorixAppDelegate::readRunTimeLimits()
{
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    session_.setRunTimeLimits(
        limitMs(settings, QStringLiteral("programmer/readTimeLimitSeconds"), ModuleSession::kReadLimitMs),
        limitMs(settings, QStringLiteral("programmer/writeTimeLimitSeconds"), ModuleSession::kWriteLimitMs));
}

void HalvorixAppDelegate::paintNow()
{
    window_->repaint();
}
