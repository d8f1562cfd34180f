#include "session/ModuleWrite.h"

#include "base/WriteProbe.h"
#include "session/TubeTypeLog.h"

ModuleWrite::ModuleWrite(ModuleSession &session, WriteRequest request, WriteQuestions questions)
    : QObject(&session), session_(session), request_(std::move(request)), questions_(std::move(questions))
{
}

void ModuleWrite::start()
{
    // The programming run under way reads the hex file this write would replace (the probe
    // first): nothing is touched, and the run goes on to its end (writeContinues says so).
    if (session_.runs().isProgramming()) {
        session_.runs().stop();
        WriteOutcome busy;
        busy.result = WriteOutcome::RunInProgress;
        takeSent(busy);
        return;
    }
    if (questions_.confirm) {
        // Refused before a question about it, and nothing asked or written for a write that goes nowhere.
        const PreparedWrite prepared = session_.writePath().prepareWrite(request_);
        if (!prepared.verdict.ok()) {
            takeSent(session_.writePath().refuse(request_, prepared.verdict));
            return;
        }
        if (!questions_.confirm(prepared)) {
            finish(WriteResult::Cancelled);
            return;
        }
    }
    if (!session_.probeHexFile(nextProbeText(), &progress_.probeCause)) {
        finish(WriteResult::ProbeFailed);
        return;
    }
    if (questions_.beforeSending && !questions_.beforeSending(request_.text)) {
        finish(WriteResult::Cancelled);
        return;
    }
    send();
}

void ModuleWrite::send()
{
    ends_ = connect(&session_.runs(), &SessionRuns::runEnded, this, [this](const RunEnd &end) {
        if (!end.retrying && end.purpose != RunPurpose::Read && end.purpose != RunPurpose::Raw)
            progress_.lastRun = end;
    });
    session_.readBack().restartCount();
    const WriteOutcome outcome = session_.writePath().write(request_);
    if (outcome.result != WriteOutcome::ReadingFirst) {
        takeSent(outcome);
        return;
    }
    begun_ = connect(&session_.writePath(), &WritePath::writeBegun, this, [this](const WriteOutcome &begun) {
        disconnect(begun_);
        takeSent(begun);
    });
    emit readingFirst();
}

void ModuleWrite::takeSent(const WriteOutcome &outcome)
{
    progress_.sent = outcome;
    if (outcome.result != WriteOutcome::Started) {
        emit sent(outcome);
        finish(WriteResult::NotSent);
        return;
    }
    // The module keeps no tube type: those of a settings write are kept for its service report.
    if (request_.keepsTubeTypes && session_.knowledge().lastSent())
        progress_.tubeTypesProblem =
            tubetypelog::keep(session_.backupsAndLog().dataFolder(),
                              eeprom::shownValue(*session_.knowledge().lastSent(), eeprom::Field::Serial),
                              request_.checks.tubeTypes);
    checked_ = connect(&session_.backupsAndLog(), &BackupsAndLog::writeChecked, this, [this](const WriteCheck &check) {
        if (check.result == WriteCheck::Pending)
            return;
        progress_.check = check;
        switch (check.result) {
        case WriteCheck::Verified: finish(WriteResult::Verified); break;
        case WriteCheck::Failed: finish(WriteResult::VerifyFailed); break;
        default: finish(check.programmed ? WriteResult::NotVerified : WriteResult::ProgrammingFailed); break;
        }
    });
    emit sent(outcome);
}

void ModuleWrite::finish(WriteResult::Kind kind)
{
    if (result_)
        return;
    disconnect(checked_);
    disconnect(ends_);
    disconnect(begun_);
    progress_.kind = kind;
    result_ = progress_;
    emit finished(*result_);
}
