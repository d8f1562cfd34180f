#include "session/ReadBackClock.h"

#include "base/Diagnostics.h"
#include "session/ModuleSession.h"

ReadBackClock::ReadBackClock(ModuleSession &session) : session_(session)
{
    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, &ReadBackClock::tick);
    ticker_.start();
}

void ReadBackClock::waitToReadBack()
{
    count_ = 0;
    since_.start();
    SessionRuns &runs = session_.runs_;
    if (!runs.isRunning())
        runs.setState(RunState::WaitingToReadBack);
}

void ReadBackClock::stopWaiting()
{
    SessionRuns &runs = session_.runs_;
    if (runs.state_ == RunState::WaitingToReadBack) {
        runs.setState(RunState::Idle);
        if (session_.backupsAndLog_.checkPending())
            session_.backupsAndLog_.finishCheck(WriteCheck::NotVerified, QStringLiteral("the read-back was called off"));
    }
    count_ = 0;
}

void ReadBackClock::tick()
{
    SessionRuns &runs = session_.runs_;
    // An open alert holds the action that showed it: no read starts behind it.
    if (runs.delivery_.isHeld())
        return;
    const RunState state = runs.state_;
    const bool counting =
        state == RunState::Writing || state == RunState::WaitingToReadBack || state == RunState::ReadingBack;
    if (!counting)
        return;
    ++count_;
    if (lcSession().isDebugEnabled())
        emit session_.logMessage(QStringLiteral("App(0): Tick %1\n").arg(count_));
    if (count_ <= kTicksBeforeRead)
        return;
    if (runs.isRunning()) {
        // A write still in progress would be left half done if stopped: only its time limit
        // ends it. A read-back that does not end is stopped and judged on what it printed.
        if (runs.isProgramming())
            return;
        count_ = 0;
        runs.stopRunInProgress();
        return;
    }
    count_ = 0;
    runs.read();
}
