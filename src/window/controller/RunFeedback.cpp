#include "controller/RunFeedback.h"

#include "base/Diagnostics.h"
#include "base/IniFile.h"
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
    const int left = std::max(1, ReadBackClock::kTicksBeforeRead - session.readBack().countedTicks());
    return stepText(session.runs().state(), left);
}

// Every step the indicator can show, for the room it keeps.
QStringList everyStep()
{
    QStringList steps;
    for (RunState state : {RunState::Reading, RunState::Writing, RunState::WaitingToReadBack, RunState::ReadingBack})
        steps.append(stepText(state, ReadBackClock::kTicksBeforeRead));
    return steps;
}

} // namespace

RunFeedback::RunFeedback(PageContext &context, std::function<QString()> howToChoose)
    : txtStatus(context.window.ui.txtStatus), txtMessage(context.window.ui.txtMessage),
      txtLog(*context.window.ui.pageDiagnostics, "txtLog"), txtLogScroll(*context.window.ui.pageDiagnostics, "txtLogScroll"),
      resultsTextField(*context.window.ui.pageDiagnostics, "resultsTextField"),
      resultsTextScroll(*context.window.ui.pageDiagnostics, "resultsTextScroll"), context_(context),
      howToChoose_(std::move(howToChoose)), window_(&context.window)
{
    // The log views are shown only at the higher diagnostic levels: their form is built then.
    FormPage *views = window_->ui.pageDiagnostics;
    views->hide();
    views->setForm([this](QWidget *content) {
        logViews_ = std::make_unique<Ui::LogViewsForm>();
        logViews_->setupUi(content);
    });
    connect(views, &FormPage::built, this, [this] { showLogViews({shownLevel_.value_or(0), 0}); });
    ModuleSession &session = context_.session;
    connect(&session.runs(), &SessionRuns::runStarted, this, [this] { resultsTextField.setString(QString()); });
    connect(&session.runs(), &SessionRuns::outputAppended, this, [this](const QString &chunk) {
        resultsTextField.appendString(chunk); // a hidden view is filled when it is shown
        if (!resultsTextField.isHidden())
            QTimer::singleShot(0, this, [this] { scrollToVisible(nullptr); });
    });
    showHint(QString());
    busyTick_ = new QTimer(this);
    busyTick_->setInterval(kBusyShownAfterMs); // its first tick shows the indicator
    connect(busyTick_, &QTimer::timeout, this, [this] { showBusy(true); });
    connect(&session.runs(), &SessionRuns::stateChanged, this, [this] {
        stepSince_.start();
        showBusy();
    });

    log_ = new ProgrammerLog(window_);
    window_->addDockWidget(Qt::BottomDockWidgetArea, log_);
    log_->hide();
    QAction *showLog = log_->toggleViewAction();
    showLog->setObjectName(QStringLiteral("actionProgrammerOutput"));
    window_->ui.menuView->addAction(showLog);
    connect(&session.runs(), &SessionRuns::runStarted, this, [this](const QStringList &words) {
        runSince_.start();
        showHint(QString());
        log_->startRun(words.join(u' '));
    });
    connect(&session.runs(), &SessionRuns::outputAppended, log_, &ProgrammerLog::append);
    connect(&session.runs(), &SessionRuns::runEnded, this, &RunFeedback::logRunEnd);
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
    const ModuleSession &session = context_.session;
    const RunState state = session.runs().state();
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
    ModuleSession &session = context_.session;
    if (session.runs().isRunning()) {
        session.runs().stop();
        return;
    }
    if (session.runs().state() == RunState::WaitingToReadBack) {
        session.readBack().stopWaiting();
        context_.actions.enable(true);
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

void RunFeedback::showRunEnd(const RunEnd &end)
{
    using programmer::Command;
    using programmer::RunVerdict;
    showHint(end);
    const QString &says = end.verdict.programmerLine;
    switch (end.verdict.kind) {
    case RunVerdict::CouldNotStart:
        txtMessage.setStringValue(says);
        return;
    case RunVerdict::ProgrammingFailed:
        txtMessage.setStringValue(QStringLiteral("Update failed: %1").arg(says));
        return;
    case RunVerdict::Programmed:
        return; // the read-back says what the module now holds
    case RunVerdict::NoDump:
    case RunVerdict::Unreadable: {
        if (end.readBackGaveUp) {
            // Written only when a programming run went ahead; otherwise it was a plain read.
            txtMessage.setStringValue((end.afterProgramming
                                           ? QStringLiteral("The module was written but could not be read back: %1")
                                           : QStringLiteral("Could not read the module: %1"))
                                          .arg(says));
            return;
        }
        // A read the technician asked for says why it failed; a read-back is tried again.
        const bool read = end.purpose == RunPurpose::Read || end.purpose == RunPurpose::ReadBeforeWrite
                          || (end.purpose == RunPurpose::Raw
                              && (end.command == Command::ReadAll || end.command == Command::ReadCounters));
        if (read)
            txtMessage.setStringValue(QStringLiteral("Could not read the module: %1").arg(says));
        return;
    }
    case RunVerdict::Short:
        txtStatus.setStringValue(QStringLiteral("Disconnected"));
        txtMessage.setStringValue(
            QStringLiteral("Output short or an error occured, please try unplugging and re-opening software"));
        return;
    case RunVerdict::Dump:
        break;
    }
    if (end.dump != RunEnd::Accepted) {
        txtStatus.setStringValue(QStringLiteral("Disconnected"));
        txtMessage.setStringValue(QStringLiteral("No actual data received, make sure you connect the halvorix module"));
        return;
    }
    txtStatus.setStringValue(QStringLiteral("Connected"));
    txtMessage.setStringValue(QStringLiteral("Connected"));
}

void RunFeedback::showDisconnected()
{
    txtMessage.setStringValue(QStringLiteral("Disconnected"));
}

void RunFeedback::showUpdating()
{
    txtMessage.setStringValue(QStringLiteral("Updating Device"));
    // Drawn now: the pause before the write blocks the event loop, and input during it is left
    // queued. Repainting the field paints what has changed in the window (the message, the
    // controls just disabled), not the whole window.
    txtMessage.widget()->repaint();
}

void RunFeedback::showRestoring(bool sent)
{
    txtMessage.setStringValue(sent ? QStringLiteral("Restoring Device") : QStringLiteral("Restoring data from history ..."));
}

void RunFeedback::showHint(const RunEnd &end)
{
    if (end.retrying)
        return; // the read-back is tried again shortly
    programmer::HintFacts facts;
    facts.verdict = end.verdict;
    facts.timedOut = end.timedOut;
    facts.noModuleData = end.verdict.kind == programmer::RunVerdict::Dump && end.dump != RunEnd::Accepted;
    facts.programmerPath = context_.session.runs().currentCommand().value(0, context_.session.programmerPick().path());
    facts.howToChoose = howToChoose_();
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
    connect(hintCheck_, &QPushButton::clicked, this, &RunFeedback::checkProgrammerRequested);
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
        programmer::runTimeLimits(RunLimits::kReadMs, RunLimits::kWriteMs);
    context_.session.runLimits().readMs = limits.readMs;
    context_.session.runLimits().writeMs = limits.writeMs;
    for (const QString &refused : limits.refused) {
        logInfo(lcWindow(), QStringLiteral("Settings(1): %1\n").arg(refused));
        log_->append(refused + u'\n');
    }
}
