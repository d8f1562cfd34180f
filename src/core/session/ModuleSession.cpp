#include "session/ModuleSession.h"

#include "base/Diagnostics.h"
#include "base/TerminationSignals.h"
#include "base/TextFile.h"
#include "base/WriteProbe.h"
#include "eeprom/DumpReader.h"
#include "eeprom/FieldMap.h"
#include "eeprom/HexWriter.h"
#include "history/HistoryRecord.h"
#include "session/WriteRequests.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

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
      history_([this] { return files_.historyFile; })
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
    QStringList words{programmer()};
    words += programmer::argumentsFor(command, files_.hexFile);
    const bool writes = programmer::writesModule(command);
    emit runStarted(words);
    queue_.startRun(words, writes, writes ? writeLimitMs_ : readLimitMs_, &delivery_);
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
            if (readBackSince_.isValid() && readBackSince_.elapsed() >= readBackLimitMs_) {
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
    // The write that waited for this read goes on from the event loop, not from inside the run's end.
    if (end.purpose == RunPurpose::ReadBeforeWrite && pendingWrite_)
        QTimer::singleShot(0, this, [this, ok = end.dump == RunEnd::Accepted, says = end.verdict.programmerLine] {
            writeAfterReading(ok, says);
        });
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

// --- writes

PreparedWrite ModuleSession::prepareWrite(const WriteRequest &request) const
{
    const EepromImage &module = knowledge_.moduleImage();
    PreparedWrite prepared;
    prepared.image = request.change ? request.change(module) : module;
    prepared.verdict = checkImage(prepared.image, module, request.checks);
    // New settings go out in every copy the module keeps; the module's own are sent as they are.
    if (!sameSettings(prepared.image, module))
        prepared.image = withCopiesOfSettings(prepared.image);
    prepared.changes = imageDifferences(module, prepared.image);
    return prepared;
}

WriteOutcome ModuleSession::write(const WriteRequest &request)
{
    // A termination signal ends the program: a write it came before (between the read and
    // here, where the programmer would start) does not begin. One already programming is
    // finished and read back before the program ends.
    if (const int signal = TerminationSignals::firstReceived()) {
        WriteOutcome outcome;
        outcome.result = WriteOutcome::Abandoned;
        outcome.signal = signal;
        emit logMessage(QStringLiteral("Save(1): %1 received before the programmer was started: the write is "
                                       "abandoned, nothing was sent\n")
                            .arg(QLatin1StringView(TerminationSignals::name(signal))));
        return outcome;
    }
    // Never a stale image: while the module's contents are not known, it is read first and the
    // change applied to what it holds.
    if (knowledge_.readsBeforeWriting() && !isRunning()) {
        pendingWrite_ = request;
        emit logMessage(QStringLiteral("Save(1): Reading the module before writing: %1\n").arg(moduleHoldsText(knowledge_.holds_)));
        startRun(Command::ReadAll, RunPurpose::ReadBeforeWrite);
        WriteOutcome outcome;
        outcome.result = WriteOutcome::ReadingFirst;
        return outcome;
    }
    const PreparedWrite prepared = prepareWrite(request);
    if (!prepared.verdict.ok())
        return refuse(request, prepared.verdict);
    knowledge_.image_ = prepared.image;
    return send(request.text);
}

WriteOutcome ModuleSession::refuse(const WriteRequest &request, const ImageVerdict &verdict)
{
    WriteOutcome outcome;
    outcome.result = WriteOutcome::Refused;
    outcome.refusal = verdict;
    const QString what = request.text.notes.isEmpty() ? QStringLiteral("Settings") : request.text.notes;
    const QString line =
        QStringLiteral("Save(1): %1 refused, nothing sent: %2\n").arg(what, verdict.messages.join(QStringLiteral(" ")));
    emit logMessage(line); // the window's log, as the session's other messages
    return outcome;
}

void ModuleSession::writeAfterReading(bool readOk, const QString &says)
{
    const std::optional<WriteRequest> request = std::exchange(pendingWrite_, std::nullopt);
    if (!request)
        return;
    WriteOutcome outcome;
    if (!readOk) {
        outcome.result = WriteOutcome::ReadFailed;
        outcome.readFirst = QStringLiteral("the module could not be read before writing: %1").arg(says.trimmed());
        emit logMessage(QStringLiteral("Save(1): nothing sent, %1\n").arg(outcome.readFirst));
        emit writeBegun(outcome);
        return;
    }
    // Another module on the programmer since the unconfirmed write is another amplifier's: the
    // change meant for the first is not applied to it.
    const std::optional<EepromImage> &lastSent = knowledge_.lastSent_;
    const std::optional<EepromImage> &lastRead = knowledge_.lastRead_;
    if (lastSent && lastRead) {
        const int sentTo = eeprom::shownValue(*lastSent, eeprom::Field::Serial);
        const int found = eeprom::shownValue(*lastRead, eeprom::Field::Serial);
        if (found != sentTo) {
            outcome.result = WriteOutcome::ReadFailed;
            outcome.readFirst = QStringLiteral("the module read before writing is serial number %1, not %2 that the "
                                               "last write went to; press Connect to read it")
                                    .arg(found)
                                    .arg(sentTo);
            emit logMessage(QStringLiteral("Save(1): nothing sent, %1\n").arg(outcome.readFirst));
            emit writeBegun(outcome);
            return;
        }
    }
    // What the unconfirmed write sent, against what the module turned out to hold.
    QString differs;
    if (lastSent && lastRead)
        if (const Differences found = readBackDifferences(*lastSent, *lastRead); !found.isEmpty())
            differs = QStringLiteral("the module held other values than the last write sent (%1); this write starts "
                                     "from what it holds")
                          .arg(describeReadBack(found));
    if (!differs.isEmpty())
        emit logMessage(QStringLiteral("Save(1): %1\n").arg(differs));
    outcome = write(*request);
    outcome.readFirst = differs;
    emit writeBegun(outcome);
}

WriteOutcome ModuleSession::send(const RecordText &text)
{
    WriteOutcome outcome;
    count_ = 0;
    const EepromImage &image = knowledge_.image_;
    const QString hex = eeprom::hexText(image);
    if (lcSession().isDebugEnabled())
        emit logMessage(QStringLiteral("Write(int): loaded to string %1\n").arg(hex));
    // Not synced: the programmer reads it at once, and after a crash the next write writes it
    // again (the write probe checks it first), so nothing is lost with it.
    if (!writeFileAtomically(files_.hexFile, hex.toUtf8(), &outcome.hexError, AtomicFileWriter::Sync::Skip)) {
        // Never program the module from whatever the file held before; read it back instead,
        // so what it holds is shown again.
        outcome.result = WriteOutcome::HexFileFailed;
        waitToReadBack();
        return outcome;
    }
    const SessionHistory::Added added = history_.add(image, text);
    outcome.recordLine = added.line;
    outcome.record = added.record;
    if (!added.goOn) {
        const QString line = QStringLiteral("Save(2): nothing sent: the record could not be added to the history "
                                            "file %1: %2\n")
                                 .arg(files_.historyFile, outcome.record.error);
        emit logMessage(line);
        outcome.result = WriteOutcome::RecordFailed;
        waitToReadBack();
        return outcome;
    }

    if (stopRunInProgress()) {
        outcome.result = WriteOutcome::RunInProgress;
        waitToReadBack();
        return outcome;
    }
    emit logMessage(QStringLiteral("Save(2): File: %1\n").arg(QStringLiteral("-F") + files_.hexFile));
    knowledge_.lastSent_ = image;
    backupsAndLog_.beginCheck(eeprom::shownValue(image, eeprom::Field::Serial),
                              text.notes.isEmpty() ? QStringLiteral("Settings") : text.notes, outcome.recordLine);
    startRun(Command::ProgramHexFile, RunPurpose::Write);
    // The backup of what was sent is synced to the disk while the programmer runs.
    backupsAndLog_.storeBackup(image, QStringLiteral("sent"));
    return outcome;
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
