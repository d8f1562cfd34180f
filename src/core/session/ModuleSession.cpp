#include "session/ModuleSession.h"

#include "base/Diagnostics.h"
#include "base/WriteProbe.h"
#include "eeprom/DumpReader.h"
#include "eeprom/FieldMap.h"

#include <QDir>

using programmer::Command;
using programmer::RunVerdict;

SessionFiles SessionFiles::inHome()
{
    const QString home = QDir::homePath();
    return {home + QStringLiteral("/halvorix.hex"), home + QStringLiteral("/halvorix.txt")};
}

ModuleSession::ModuleSession(SessionFiles files, QObject *parent)
    : QObject(parent), files_(std::move(files)),
      delivery_({[this] {
                     running_ = true;
                     output_.clear();
                 },
                 [this](const QString &chunk) {
                     output_ += chunk;
                     emit outputAppended(chunk);
                 },
                 [this] { judgeFinishedRun(); }}),
      history_([this] { return files_.historyFile; }), writePath_(*this)
{
    // A write's outcome known at last lets what waited for it run.
    connect(&backupsAndLog_, &BackupsAndLog::writeChecked, this, [this](const WriteCheck &check) {
        if (check.result != WriteCheck::Pending && !afterWrite_.isEmpty())
            QTimer::singleShot(0, this, &ModuleSession::runAfterWrite);
    });
    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, &ModuleSession::tick);
    ticker_.start();
    // A programmer that does not answer is stopped as the run toggle stops it.
    connect(&queue_, &ProgrammerQueue::runTimeLimitReached, this, [this] { stopRunInProgress(StopWrite::Yes); });
}

ModuleSession::~ModuleSession()
{
    // A write that was never read back is logged as such; nobody is told any more.
    backupsAndLog_.endPendingCheck(QStringLiteral("the program ended before the read-back"));
    // A run still in progress ends with the queue, without reporting to a half-destroyed session.
}

void ModuleSession::setState(RunState state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state);
}

// --- runs

void ModuleSession::read()
{
    if (stopRunInProgress())
        return;
    // A read while a write waits to be read back is that read-back.
    const bool readsBack = state_ == RunState::WaitingToReadBack;
    startRun(Command::ReadAll, readsBack ? RunPurpose::ReadBack : RunPurpose::Read);
}

bool ModuleSession::runCommand(Command command)
{
    if (programmer::writesModule(command)) {
        emit logMessage(QStringLiteral("Run(1): a programming command is sent only as a checked write; refused\n"));
        return false;
    }
    if (stopRunInProgress())
        return true;
    startRun(command, RunPurpose::Raw);
    return true;
}

bool ModuleSession::stop()
{
    stopRunInProgress();
    return !isProgramming();
}

bool ModuleSession::stopRunInProgress(StopWrite stopWrite)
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
        if (running)
            queue_.stopRun(); // its end is judged inside this call
    });
    return running;
}

void ModuleSession::startRun(Command command, RunPurpose purpose)
{
    command_ = command;
    purpose_ = purpose;
    switch (purpose) {
    case RunPurpose::Read:
    case RunPurpose::ReadBeforeWrite: setState(RunState::Reading); break;
    case RunPurpose::ReadBack: setState(RunState::ReadingBack); break;
    case RunPurpose::Write: setState(RunState::Writing); break;
    case RunPurpose::Raw:
        setState(programmer::writesModule(command) ? RunState::Writing : RunState::Reading);
        break;
    }
    QStringList words{programmerPick_.path()};
    words += programmer::argumentsFor(command, files_.hexFile);
    const bool writes = programmer::writesModule(command);
    emit runStarted(words);
    queue_.startRun(words, writes, writes ? limits_.writeMs : limits_.readMs, &delivery_);
    if (writes && running_ && queue_.lastRun()->processId() > 0)
        emit programmingStarted(queue_.lastRun()->processId());
}

void ModuleSession::judgeFinishedRun()
{
    running_ = false;
    if (programmer::writesModule(command_))
        emit programmingEnded();
    emit runOver();
    emit logMessage(QStringLiteral("Loading(1): Read/Write finished\n"));
    RunEnd end;
    end.command = command_;
    end.purpose = purpose_;
    programmer::FinishedRun run;
    run.command = command_;
    run.output = output_;
    const TaskWrapper *task = queue_.lastRun();
    run.failedToStart = task && task->failedToStart();
    run.outputOverflowed = task && task->outputOverflowed();
    end.verdict = programmer::judgeRun(run);
    end.timedOut = queue_.runTimedOut();
    if (task)
        end.exitCode = task->exitCode();
    if (task && task->discardedBytes() > 0) {
        const QString line = QStringLiteral("Write(2): the programmer printed %1 bytes past the %2 kept of a run's "
                                            "output; they were read and discarded, and the run went on to its end\n")
                                 .arg(task->discardedBytes())
                                 .arg(TaskWrapper::kOutputLimitBytes);
        logInfo(lcSession(), line);
        emit logMessage(line);
    }

    // A diagnostic read of part of the cells is shown as it came; it is never taken as the module.
    end.diagnostic = command_ == Command::ReadCounters;
    if (end.verdict.kind == RunVerdict::Dump && !end.diagnostic)
        takeDump(end);
    RunState next = RunState::Idle;
    switch (end.verdict.kind) {
    case RunVerdict::Programmed:
        if (purpose_ == RunPurpose::Write) {
            knowledge_.holds_ = ModuleHolds::NotReadBack;
            readBackSince_.start();
            next = RunState::WaitingToReadBack; // the count goes on from the write's ticks
            if (checkPending())
                backupsAndLog_.lastCheck_->programmed = true;
        }
        break;
    case RunVerdict::NoDump:
    case RunVerdict::Unreadable:
        if (purpose_ == RunPurpose::ReadBack) {
            // The module may not answer yet: try again, for a while.
            if (readBackSince_.isValid() && readBackSince_.elapsed() >= limits_.readBackMs) {
                end.readBackGaveUp = true;
                // Only a write that started its programming run has a check waiting for this.
                end.afterProgramming = checkPending();
            } else {
                end.retrying = true;
                next = RunState::WaitingToReadBack;
            }
        }
        break;
    case RunVerdict::ProgrammingFailed:
        if (purpose_ == RunPurpose::Write)
            knowledge_.holds_ = ModuleHolds::WriteFailed;
        break;
    case RunVerdict::Dump:
    case RunVerdict::CouldNotStart:
    case RunVerdict::Short:
        break;
    }
    // A write stopped at its time limit may have written part of the module.
    if (purpose_ == RunPurpose::Write && end.timedOut)
        knowledge_.holds_ = ModuleHolds::WriteFailed;
    if (next == RunState::Idle)
        count_ = 0;
    setState(next);
    if (end.dump == RunEnd::Accepted) {
        emit logMessage(QStringLiteral("Loading(2): Data loaded\n"));
        emit imageRead();
    }
    emit runEnded(end);
    const bool nowProgrammed = checkPending() && backupsAndLog_.lastCheck_->programmed && end.purpose == RunPurpose::Write;
    checkAfterRun(end, next);
    if (nowProgrammed && checkPending())
        emit backupsAndLog_.writeChecked(*backupsAndLog_.lastCheck_); // "written, not verified yet" only once programming has ended
    if (!afterWrite_.isEmpty() && !writeInProgress())
        QTimer::singleShot(0, this, &ModuleSession::runAfterWrite);
    if (end.purpose == RunPurpose::ReadBeforeWrite)
        writePath_.readFirstEnded(end.dump == RunEnd::Accepted, end.verdict.programmerLine);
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

void ModuleSession::takeDump(RunEnd &end)
{
    emit logMessage(QStringLiteral("Loading(1): EEData detected\n"));
    std::function<void(const QString &)> trace;
    if (lcSession().isDebugEnabled())
        trace = [this](const QString &line) { emit logMessage(line); };
    const std::optional<EepromImage> before = knowledge_.lastRead_;
    // A dump with too many zeros still leaves its values in the working image, as the reader
    // does; one with a value that is not hexadecimal changes nothing.
    const eeprom::DumpResult dump = eeprom::readDumpChecked(output_, knowledge_.image_, trace);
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
    const EepromImage &image = knowledge_.image_;
    knowledge_.lastRead_ = image;
    knowledge_.hasModule_ = true;
    knowledge_.holds_ = ModuleHolds::AsRead;
    if (command_ == Command::ReadAll)
        backupsAndLog_.storeBackup(image, QStringLiteral("read"));
    const auto serial = [](const EepromImage &image) { return eeprom::shownValue(image, eeprom::Field::Serial); };
    backupsAndLog_.reportUnfinishedWrite(serial(image));
    end.anotherModule = !before || serial(*before) != serial(image);
}

// --- files

bool ModuleSession::probeHexFile(const QString &probeText, QString *cause) const
{
    return probeRoundTrip(files_.hexFile, probeText, cause);
}

// --- the re-read after a write

void ModuleSession::waitToReadBack()
{
    count_ = 0;
    readBackSince_.start();
    if (!isRunning())
        setState(RunState::WaitingToReadBack);
}

void ModuleSession::loadImage(const EepromImage &image)
{
    knowledge_.image_ = image;
    knowledge_.lastRead_ = image;
    knowledge_.holds_ = ModuleHolds::AsRead;
    if (!knowledge_.hasModule_) {
        knowledge_.hasModule_ = true;
        emit moduleChanged();
    }
}

void ModuleSession::forgetModule()
{
    if (!knowledge_.hasModule_)
        return;
    knowledge_.hasModule_ = false;
    emit moduleChanged();
}

void ModuleSession::stopWaiting()
{
    if (state_ == RunState::WaitingToReadBack) {
        setState(RunState::Idle);
        if (checkPending())
            backupsAndLog_.finishCheck(WriteCheck::NotVerified, QStringLiteral("the read-back was called off"));
    }
    count_ = 0;
}

void ModuleSession::tick()
{
    // An open alert holds the action that showed it: no read starts behind it.
    if (delivery_.isHeld())
        return;
    const bool counting = state_ == RunState::Writing || state_ == RunState::WaitingToReadBack
                          || state_ == RunState::ReadingBack;
    if (!counting)
        return;
    ++count_;
    if (lcSession().isDebugEnabled())
        emit logMessage(QStringLiteral("App(0): Tick %1\n").arg(count_));
    if (count_ <= kTicksBeforeRead)
        return;
    if (isRunning()) {
        // A write still in progress would be left half done if stopped: only its time limit
        // ends it. A read-back that does not end is stopped and judged on what it printed.
        if (isProgramming())
            return;
        count_ = 0;
        stopRunInProgress();
        return;
    }
    count_ = 0;
    read();
}

// --- verification

void ModuleSession::checkAfterRun(const RunEnd &end, RunState next)
{
    if (!checkPending() || end.retrying)
        return;
    const std::optional<EepromImage> &lastSent = knowledge_.lastSent_;
    const std::optional<EepromImage> &lastRead = knowledge_.lastRead_;
    if (end.purpose == RunPurpose::ReadBack && end.dump == RunEnd::Accepted && lastSent && lastRead) {
        const Differences differences = readBackDifferences(*lastSent, *lastRead);
        if (differences.isEmpty())
            knowledge_.holds_ = ModuleHolds::Verified;
        backupsAndLog_.finishCheck(differences.isEmpty() ? WriteCheck::Verified : WriteCheck::Failed, {}, differences);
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
    backupsAndLog_.finishCheck(WriteCheck::NotVerified, reason);
}

void ModuleSession::afterWrite(std::function<void()> action)
{
    afterWrite_.append(std::move(action));
    if (!writeInProgress())
        QTimer::singleShot(0, this, &ModuleSession::runAfterWrite);
}

void ModuleSession::runAfterWrite()
{
    if (writeInProgress())
        return;
    const QList<std::function<void()>> actions = std::exchange(afterWrite_, {});
    for (const std::function<void()> &action : actions)
        action();
}
