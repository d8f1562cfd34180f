#include "ModuleRun.h"

#include "ProgrammerChoice.h"
#include "RecordCheck.h"

#include "base/TerminationSignals.h"
#include "programmer/Hints.h"
#include "session/ModuleWrite.h"
#include "settings/NamedValues.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>

using programmer::RunVerdict;

namespace {

// What to do when the programmer cannot be started: install it, or choose another one.
QString couldNotStartHint(const ModuleSession &session)
{
    programmer::HintFacts facts;
    facts.verdict.kind = RunVerdict::CouldNotStart;
    facts.programmerPath = session.programmerPick().path();
    facts.howToChoose = toolHowToChoose();
    return programmer::hintFor(facts);
}

// How often a wait past the command's time limit looks whether the programming run has ended.
constexpr int kProgrammingPollMs = 200;

} // namespace

ModuleRun::ModuleRun(ModuleSession &session, const CommandDeadline &deadline)
    : session_(session), deadline_(deadline)
{
    // Ends are kept from the first: a run that cannot start ends inside the call that starts it.
    connections_.append(QObject::connect(&session_.runs(), &SessionRuns::runEnded, &session_,
                                         [this](const RunEnd &end) { ends_.append(end); }));
    connections_.append(QObject::connect(&session_.backupsAndLog(), &BackupsAndLog::unfinishedWriteFound, &session_,
                                         [](const WriteCheck &check) {
                                             std::fprintf(stderr, "Not verified: %s.\n", qPrintable(check.reason));
                                         }));
    if (const auto *termination = session_.findChild<TerminationSignals *>())
        connections_.append(QObject::connect(termination, &TerminationSignals::received, &session_,
                                             [this](int signal) { interrupt(signal); }));
}

ModuleRun::~ModuleRun()
{
    for (const QMetaObject::Connection &connection : connections_)
        QObject::disconnect(connection);
}

std::optional<RunEnd> ModuleRun::nextEnd()
{
    // A programming run is waited for past the command's time limit: cut part-way it would
    // leave the module half written, and the session's own write limit ends one that hangs.
    while (ends_.isEmpty() && !interrupted_ && (!deadline_.expired() || session_.runs().isProgramming())) {
        QEventLoop loop;
        waiting_ = &loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto taken = QObject::connect(&session_.runs(), &SessionRuns::runEnded, &loop, &QEventLoop::quit);
        const qint64 remaining = deadline_.remainingMs();
        limit.start(remaining > 0 ? int(std::min<qint64>(remaining, INT_MAX)) : kProgrammingPollMs);
        loop.exec();
        waiting_ = nullptr;
        QObject::disconnect(taken);
    }
    if (ends_.isEmpty())
        return std::nullopt;
    return ends_.takeFirst();
}

void ModuleRun::interrupt(int signal)
{
    if (session_.writeInProgress()) {
        deferred_ = signal;
        std::fprintf(stderr, "%s received: the write in progress is finished and read back first.\n",
                     TerminationSignals::name(signal));
        return;
    }
    interrupted_ = signal;
    if (waiting_)
        waiting_->quit();
}

std::optional<Failure> ModuleRun::timedOut()
{
    if (interrupted_) {
        session_.runs().stop();
        session_.readBack().stopWaiting();
        ends_.clear();
        return Failure{ExitCode(128 + interrupted_),
                       QStringLiteral("Stopped by %1; nothing was written to the module.")
                           .arg(QLatin1StringView(TerminationSignals::name(interrupted_)))};
    }
    const RunState state = session_.runs().state();
    const bool running = session_.runs().isRunning();
    const QString said = programmer::programmerSays(session_.runs().output());
    session_.runs().stop(); // the stopped run's end is not taken: the time limit decides
    session_.readBack().stopWaiting();
    ends_.clear();
    const QString limit = deadline_.limitText();
    if (!running)
        return Failure{ExitProgrammer,
                       QStringLiteral("The module was written but could not be read back within %1.").arg(limit)};
    const QString what = state == RunState::ReadingBack ? QStringLiteral("The module was written, but the read-back")
                                                        : QStringLiteral("The programmer");
    return Failure{ExitProgrammer,
                   QStringLiteral("%1 did not finish within %2 and was stopped (%3).").arg(what, limit, said)};
}

std::optional<Failure> ModuleRun::failureOf(const RunEnd &end) const
{
    const QString &says = end.verdict.programmerLine;
    const QString context = end.purpose == RunPurpose::ReadBack ? QStringLiteral("The module was written but could not be read back")
                            : end.purpose == RunPurpose::Write  ? QStringLiteral("Update failed")
                                                                : QStringLiteral("Could not read the module");
    // The session stops a run that does not answer within its own limit, shorter than ours
    // can be: say that, not what the cut-off output looks like.
    if (end.timedOut)
        return Failure{ExitProgrammer, QStringLiteral("%1: the programmer did not answer in time and was stopped (%2).")
                                           .arg(context, programmer::programmerSays(session_.runs().output()))};
    switch (end.verdict.kind) {
    case RunVerdict::Programmed: return std::nullopt;
    case RunVerdict::CouldNotStart: // the line names the programmer and why it did not start
        return Failure{ExitProgrammer, QStringLiteral("%1: %2%3 %4")
                                           .arg(context, says, says.endsWith(u'.') ? QString() : QStringLiteral("."),
                                                couldNotStartHint(session_))};
    case RunVerdict::ProgrammingFailed:
    case RunVerdict::NoDump:
    case RunVerdict::Unreadable: return Failure{ExitProgrammer, QStringLiteral("%1: %2").arg(context, says)};
    case RunVerdict::Short:
        return Failure{ExitProgrammer, QStringLiteral("%1: the programmer's output stopped short of a whole dump; "
                                                      "check the cable and the programmer and try again.")
                                           .arg(context)};
    case RunVerdict::Dump: break;
    }
    if (end.dump != RunEnd::Accepted)
        return Failure{ExitProgrammer, QStringLiteral("%1: no actual data received (%2); make sure the halvorix module "
                                                      "is connected.")
                                           .arg(context, end.dumpRefusal)};
    return std::nullopt;
}

std::optional<Failure> ModuleRun::read()
{
    session_.runs().read();
    const std::optional<RunEnd> end = nextEnd();
    if (!end)
        return timedOut();
    return failureOf(*end);
}

std::optional<Failure> ModuleRun::write(const WriteRequest &request, const Request &command,
                                        std::function<bool(const PreparedWrite &)> confirm)
{
    std::optional<Failure> stopped;
    const auto beforeSending = [&](RecordText &) {
        session_.history().seed();
        stopped = refusedForRecord(session_, command);
        // The file work since the read (the history's check, the probe) counts against the limit too.
        if (!stopped && deadline_.expired())
            stopped = Failure{ExitProgrammer, QStringLiteral("The command did not finish within %1 and was stopped; "
                                                             "nothing was sent to the module.")
                                                  .arg(deadline_.limitText())};
        return !stopped;
    };
    ModuleWrite write(session_, request, {std::move(confirm), beforeSending});
    write.start();
    if (stopped)
        return stopped;
    // A programming run is waited for past the command's time limit: cut part-way it would
    // leave the module half written, and the session's own write limit ends one that hangs.
    while (!write.result() && !interrupted_ && (!deadline_.expired() || session_.runs().isProgramming()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, kProgrammingPollMs);
    ends_.clear(); // the write's runs are judged by its result
    std::optional<Failure> failure;
    if (const std::optional<WriteResult> &result = write.result()) {
        if (result->tubeTypesProblem)
            std::fprintf(stderr, "%s\n", qPrintable(*result->tubeTypesProblem));
        failure = failureOf(*result);
    } else {
        failure = timedOut();
    }
    // Programmed and never confirmed (the read-back failed, gave up or ran out of time): said in
    // the session's words.
    const QString notReadBack = moduleHoldsText(ModuleHolds::NotReadBack);
    if (failure && session_.knowledge().holds() == ModuleHolds::NotReadBack && !failure->message.contains(notReadBack))
        failure->message += QStringLiteral("\n%1.").arg(notReadBack);
    return failure;
}

std::optional<Failure> ModuleRun::failureOf(const WriteResult &result) const
{
    switch (result.kind) {
    case WriteResult::Verified: return std::nullopt;
    case WriteResult::ProbeFailed:
        return Failure{ExitFile, QStringLiteral("Cannot write the hex file %1 and read it back: %2. Nothing was sent to "
                                                "the module.")
                                     .arg(session_.files().hexFile, result.probeCause)};
    case WriteResult::Cancelled: return Failure{ExitProgrammer, QStringLiteral("Nothing was sent to the module.")};
    case WriteResult::NotSent: return notSent(result.sent);
    case WriteResult::VerifyFailed:
        return Failure{ExitProgrammer, QStringLiteral("The module holds other values than were sent: %1.")
                                           .arg(describeReadBack(result.check->differences))};
    case WriteResult::ProgrammingFailed:
    case WriteResult::NotVerified: break;
    }
    // The programmer's own words when a run of the write failed, else the read-back's verdict.
    if (result.lastRun)
        if (auto failure = failureOf(*result.lastRun))
            return failure;
    return Failure{ExitProgrammer, QStringLiteral("The module was written but not verified: %1. %2.")
                                       .arg(result.check ? result.check->reason : QStringLiteral("no read-back"),
                                            moduleHoldsText(session_.knowledge().holds()))};
}

std::optional<Failure> ModuleRun::notSent(const WriteOutcome &outcome) const
{
    const SessionFiles &files = session_.files();
    if (outcome.result == WriteOutcome::Refused)
        return Failure{ExitRefused, (outcome.refusal.messages + QStringList{QStringLiteral("Nothing was sent to the module.")})
                                        .join(u'\n')};
    switch (outcome.result) {
    case WriteOutcome::Started: return std::nullopt;
    case WriteOutcome::Refused: break;
    case WriteOutcome::HexFileFailed:
        session_.readBack().stopWaiting(); // the module was not written: nothing to read back
        return Failure{ExitFile, QStringLiteral("Could not write the hex file %1: %2. Nothing was sent to the module.")
                                     .arg(files.hexFile, outcome.hexError)};
    case WriteOutcome::RecordFailed:
        session_.readBack().stopWaiting(); // the module was not written: nothing to read back
        return Failure{ExitFile, QStringLiteral("Could not add the record to the history file %1: %2. Nothing was sent "
                                                "to the module; give --no-record to write it without a record.")
                                     .arg(files.historyFile, outcome.record.error)};
    case WriteOutcome::Abandoned:
        return Failure{ExitCode(128 + outcome.signal),
                       QStringLiteral("Stopped by %1 before the programmer was started; nothing was sent to the module.")
                           .arg(QLatin1StringView(TerminationSignals::name(outcome.signal)))};
    case WriteOutcome::ReadFailed:
        return Failure{ExitProgrammer, QStringLiteral("Nothing was sent: %1.").arg(outcome.readFirst)};
    case WriteOutcome::RunInProgress:
    case WriteOutcome::ReadingFirst: break;
    }
    session_.readBack().stopWaiting();
    return Failure{ExitProgrammer, QStringLiteral("A programmer run was still in progress; it was stopped and nothing "
                                                  "was sent to the module.")};
}
