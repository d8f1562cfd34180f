#include "session/SessionRuns.h"

#include "base/Diagnostics.h"
#include "eeprom/DumpReader.h"
#include "eeprom/FieldMap.h"
#include "session/ModuleSession.h"

#include <QTimer>

using programmer::Command;
using programmer::RunVerdict;

SessionRuns::SessionRuns(ModuleSession &session)
    : session_(session), delivery_({[this] {
                                        running_ = true;
                                        output_.clear();
                                    },
                                    [this](const QString &chunk) {
                                        output_ += chunk;
                                        emit outputAppended(chunk);
                                    },
                                    [this] { judgeFinishedRun(); }})
{
    // A programmer that does not answer is stopped as the run toggle stops it.
    connect(&session_.queue_, &ProgrammerQueue::runTimeLimitReached, this,
            [this] { stopRunInProgress(StopWrite::Yes); });
}

QStringList SessionRuns::currentCommand() const
{
    const TaskWrapper *run = session_.queue_.lastRun();
    return run ? run->arguments() : QStringList();
}

void SessionRuns::setState(RunState state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state);
}

void SessionRuns::read()
{
    if (stopRunInProgress())
        return;
    // A read while a write waits to be read back is that read-back.
    const bool readsBack = state_ == RunState::WaitingToReadBack;
    start(Command::ReadAll, readsBack ? RunPurpose::ReadBack : RunPurpose::Read);
}

bool SessionRuns::runCommand(Command command)
{
    if (programmer::writesModule(command)) {
        emit session_.logMessage(
            QStringLiteral("Run(1): a programming command is sent only as a checked write; refused\n"));
        return false;
    }
    if (stopRunInProgress())
        return true;
    start(command, RunPurpose::Raw);
    return true;
}

bool SessionRuns::stop()
{
    stopRunInProgress();
    return !isProgramming();
}

bool SessionRuns::stopRunInProgress(StopWrite stopWrite)
{
    // A programming run stopped part-way would leave the module half written: it runs to its
    // end (or to its time limit), and the request only says so.
    if (stopWrite == StopWrite::No && isProgramming()) {
        emit writeContinues();
        return true;
    }
    // Our own stop takes the run's end at once, and what arrived while held comes first (and
    // may already have ended the run).
    bool running = false;
    delivery_.atOnce([&] {
        running = isRunning();
        stopped_ = running;
        if (running)
            session_.queue_.stopRun(); // its end is judged inside this call
    });
    return running;
}

void SessionRuns::start(Command command, RunPurpose purpose)
{
    command_ = command;
    purpose_ = purpose;
    stopped_ = false;
    switch (purpose) {
    case RunPurpose::Read:
    case RunPurpose::ReadBeforeWrite: setState(RunState::Reading); break;
    case RunPurpose::ReadBack: setState(RunState::ReadingBack); break;
    case RunPurpose::Write: setState(RunState::Writing); break;
    case RunPurpose::Raw:
        setState(programmer::writesModule(command) ? RunState::Writing : RunState::Reading);
        break;
    }
    QStringList words{session_.programmerPick_.path()};
    words += programmer::argumentsFor(command, session_.files_.hexFile);
    const bool writes = programmer::writesModule(command);
    const RunLimits &limits = session_.limits_;
    ProgrammerQueue &queue = session_.queue_;
    emit runStarted(words);
    queue.startRun(words, writes, writes ? limits.writeMs : limits.readMs, &delivery_);
    if (writes && running_ && queue.lastRun()->processId() > 0)
        emit programmingStarted(queue.lastRun()->processId());
}

void SessionRuns::judgeFinishedRun()
{
    ModuleKnowledge &knowledge = session_.knowledge_;
    BackupsAndLog &backupsAndLog = session_.backupsAndLog_;
    ReadBackClock &clock = session_.readBack_;
    running_ = false;
    if (programmer::writesModule(command_))
        emit programmingEnded();
    emit runOver();
    emit session_.logMessage(QStringLiteral("Loading(1): Read/Write finished\n"));
    RunEnd end;
    end.command = command_;
    end.purpose = purpose_;
    programmer::FinishedRun run;
    run.command = command_;
    run.output = output_;
    const TaskWrapper *task = session_.queue_.lastRun();
    run.failedToStart = task && task->failedToStart();
    run.outputOverflowed = task && task->outputOverflowed();
    end.verdict = programmer::judgeRun(run);
    end.timedOut = session_.queue_.runTimedOut();
    if (task)
        end.exitCode = task->exitCode();
    if (task && task->discardedBytes() > 0) {
        const QString line = QStringLiteral("Write(2): the programmer printed %1 bytes past the %2 kept of a run's "
                                            "output; they were read and discarded, and the run went on to its end\n")
                                 .arg(task->discardedBytes())
                                 .arg(TaskWrapper::kOutputLimitBytes);
        logInfo(lcSession(), line);
        emit session_.logMessage(line);
    }

    // A diagnostic read of part of the cells is shown as it came; it is never taken as the module.
    end.diagnostic = command_ == Command::ReadCounters;
    if (end.verdict.kind == RunVerdict::Dump && !end.diagnostic)
        takeDump(end);
    RunState next = RunState::Idle;
    switch (end.verdict.kind) {
    case RunVerdict::Programmed:
        if (purpose_ == RunPurpose::Write) {
            knowledge.holds_ = ModuleHolds::NotReadBack;
            clock.programmed();
            next = RunState::WaitingToReadBack; // the count goes on from the write's ticks
            if (backupsAndLog.checkPending())
                backupsAndLog.lastCheck_->programmed = true;
        }
        break;
    case RunVerdict::NoDump:
    case RunVerdict::Unreadable:
        if (purpose_ == RunPurpose::ReadBack) {
            // The module may not answer yet: try again, for a while.
            if (clock.waitedPast(session_.limits_.readBackMs)) {
                end.readBackGaveUp = true;
                // Only a write that started its programming run has a check waiting for this.
                end.afterProgramming = backupsAndLog.checkPending();
            } else {
                end.retrying = true;
                next = RunState::WaitingToReadBack;
            }
        }
        break;
    case RunVerdict::ProgrammingFailed:
        if (purpose_ == RunPurpose::Write)
            knowledge.holds_ = ModuleHolds::WriteFailed;
        break;
    case RunVerdict::Dump:
    case RunVerdict::CouldNotStart:
    case RunVerdict::Short:
        break;
    }
    // A write stopped at its time limit may have written part of the module.
    if (purpose_ == RunPurpose::Write && end.timedOut)
        knowledge.holds_ = ModuleHolds::WriteFailed;
    if (next == RunState::Idle)
        clock.restartCount();
    setState(next);
    if (end.dump == RunEnd::Accepted) {
        emit session_.logMessage(QStringLiteral("Loading(2): Data loaded\n"));
        emit session_.imageRead();
    }
    emit runEnded(end);
    const bool nowProgrammed =
        backupsAndLog.checkPending() && backupsAndLog.lastCheck_->programmed && end.purpose == RunPurpose::Write;
    checkAfterRun(end, next);
    if (nowProgrammed && backupsAndLog.checkPending())
        emit backupsAndLog.writeChecked(*backupsAndLog.lastCheck_); // "written, not verified yet" only once programming has ended
    if (!session_.afterWrite_.isEmpty() && !session_.writeInProgress())
        QTimer::singleShot(0, &session_, &ModuleSession::runAfterWrite);
    if (end.purpose == RunPurpose::ReadBeforeWrite) {
        // A read before writing that was stopped calls its write off, even when its dump came whole.
        QString says = end.verdict.programmerLine;
        if (stopped_)
            says = end.timedOut ? QStringLiteral("the programmer did not answer in time")
                                : QStringLiteral("the read was stopped");
        session_.writePath_.readFirstEnded(end.dump == RunEnd::Accepted && !stopped_, says);
    }
}

// Why the dump reader refused a dump, as the window and the command-line tool both say it.
static QString dumpRefusalText(const eeprom::DumpResult &result)
{
    switch (result.status) {
    case eeprom::DumpResult::Status::TooManyZeros: return QStringLiteral("more than 120 of its 128 values are 0");
    case eeprom::DumpResult::Status::UnreadableValue:
        return QStringLiteral("the value at address %1 is unreadable").arg(result.addressText());
    case eeprom::DumpResult::Status::Short: return QStringLiteral("the dump ends early");
    case eeprom::DumpResult::Status::NoHeader: return QStringLiteral("no dump was found");
    case eeprom::DumpResult::Status::Ok: break;
    }
    return QStringLiteral("the dump was refused");
}

void SessionRuns::takeDump(RunEnd &end)
{
    ModuleKnowledge &knowledge = session_.knowledge_;
    emit session_.logMessage(QStringLiteral("Loading(1): EEData detected\n"));
    std::function<void(const QString &)> trace;
    if (lcSession().isDebugEnabled())
        trace = [this](const QString &line) { emit session_.logMessage(line); };
    const std::optional<EepromImage> before = knowledge.lastRead_;
    // A dump with too many zeros still leaves its values in the working image, as the reader
    // does; one with a value that is not hexadecimal changes nothing.
    const eeprom::DumpResult dump = eeprom::readDumpChecked(output_, knowledge.image_, trace);
    if (dump.status == eeprom::DumpResult::Status::UnreadableValue) {
        end.verdict.kind = RunVerdict::Unreadable;
        end.verdict.programmerLine =
            QStringLiteral("the programmer's output has an unreadable value at %1").arg(dump.addressText());
        return;
    }
    end.dump = dump.ok() ? RunEnd::Accepted : RunEnd::Rejected;
    if (!dump.ok()) {
        end.dumpRefusal = dumpRefusalText(dump);
        return;
    }
    const EepromImage &image = knowledge.image_;
    knowledge.lastRead_ = image;
    knowledge.hasModule_ = true;
    knowledge.holds_ = ModuleHolds::AsRead;
    if (command_ == Command::ReadAll)
        session_.backupsAndLog_.storeBackup(image, QStringLiteral("read"));
    const auto serial = [](const EepromImage &image) { return eeprom::shownValue(image, eeprom::Field::Serial); };
    session_.backupsAndLog_.reportUnfinishedWrite(serial(image));
    end.anotherModule = !before || serial(*before) != serial(image);
}

void SessionRuns::checkAfterRun(const RunEnd &end, RunState next)
{
    BackupsAndLog &backupsAndLog = session_.backupsAndLog_;
    if (!backupsAndLog.checkPending() || end.retrying)
        return;
    ModuleKnowledge &knowledge = session_.knowledge_;
    const std::optional<EepromImage> &lastSent = knowledge.lastSent_;
    const std::optional<EepromImage> &lastRead = knowledge.lastRead_;
    if (end.purpose == RunPurpose::ReadBack && end.dump == RunEnd::Accepted && lastSent && lastRead) {
        const Differences differences = readBackDifferences(*lastSent, *lastRead);
        if (differences.isEmpty())
            knowledge.holds_ = ModuleHolds::Verified;
        backupsAndLog.finishCheck(differences.isEmpty() ? WriteCheck::Verified : WriteCheck::Failed, {}, differences);
        return;
    }
    if (next != RunState::Idle)
        return; // a programmed write waits for its read-back
    const QString says = end.verdict.programmerLine.trimmed();
    QString reason;
    if (end.purpose == RunPurpose::Write)
        reason = end.timedOut ? QStringLiteral("the programmer did not answer")
                              : QStringLiteral("the write failed: %1").arg(says);
    else if (end.readBackGaveUp)
        reason = QStringLiteral("the module could not be read back: %1").arg(says);
    else if (end.dump == RunEnd::Rejected)
        reason = QStringLiteral("the read-back held no usable data");
    else
        reason = QStringLiteral("the module was not read back");
    backupsAndLog.finishCheck(WriteCheck::NotVerified, reason);
}
