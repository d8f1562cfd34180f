#include "programmer/ProgrammerQueue.h"

#include "programmer/VersionQuery.h"

// Hands a module run's reports to its controller, and tells the queue when the run has ended.
class ProgrammerQueue::RunRelay : public TaskController
{
public:
    RunRelay(ProgrammerQueue &queue, TaskController *to) : queue_(queue), to_(to) {}
    void processStarted() override { to_->processStarted(); }
    void appendOutput(const QString &text) override { to_->appendOutput(text); }
    void processFinished() override
    {
        // The queue is free before the controller hears of the end: it may start the next run.
        queue_.runEnded();
        to_->processFinished();
    }

private:
    ProgrammerQueue &queue_;
    TaskController *to_;
};

ProgrammerQueue::ProgrammerQueue(QObject *parent) : QObject(parent)
{
    runLimit_.setSingleShot(true);
    connect(&runLimit_, &QTimer::timeout, this, [this] {
        runTimedOut_ = true;
        emit runTimeLimitReached();
    });
    queryLimit_.setSingleShot(true);
    connect(&queryLimit_, &QTimer::timeout, this, [this] {
        queryTimedOut_ = true;
        if (queryTask_)
            queryTask_->stopProcess(); // its end answers the query, inside this call
    });
}

ProgrammerQueue::~ProgrammerQueue()
{
    // Nobody hears of a run's end any more; a programming run is still let finish.
    if (run_)
        run_->disown();
    run_.reset();
    endQuery(false);
}

bool ProgrammerQueue::isBusy() const
{
    return runActive_ || queryTask_;
}

void ProgrammerQueue::startRun(const QStringList &words, bool writes, int timeLimitMs, TaskController *controller)
{
    // The module's run goes first; the query is asked again after it.
    endQuery(true);
    run_.reset();
    relay_ = std::make_unique<RunRelay>(*this, controller);
    run_ = std::make_unique<TaskWrapper>(words, relay_.get(),
                                         writes ? TaskWrapper::ChildLife::OutlivesParent
                                                : TaskWrapper::ChildLife::EndsWithParent);
    runActive_ = true;
    runTimedOut_ = false;
    runLimit_.start(timeLimitMs);
    run_->startProcess();
}

void ProgrammerQueue::stopRun()
{
    if (run_ && runActive_)
        run_->stopProcess();
}

void ProgrammerQueue::runEnded()
{
    runActive_ = false;
    runLimit_.stop();
    if (!waiting_.isEmpty())
        QTimer::singleShot(0, this, &ProgrammerQueue::startNextQuery);
}

// --- version queries

void ProgrammerQueue::ask(programmer::VersionQuery *query)
{
    withdraw(query);
    waiting_.append(query);
    QTimer::singleShot(0, this, &ProgrammerQueue::startNextQuery);
}

void ProgrammerQueue::withdraw(programmer::VersionQuery *query)
{
    waiting_.removeAll(query);
    if (asking_ == query)
        endQuery(false);
}

void ProgrammerQueue::startNextQuery()
{
    if (isBusy())
        return;
    waiting_.removeAll(nullptr);
    if (waiting_.isEmpty())
        return;
    asking_ = waiting_.takeFirst();
    queryOutput_.clear();
    queryTimedOut_ = false;
    queryTask_ = std::make_unique<TaskWrapper>(
        QStringList{asking_->path(), QString::fromLatin1(programmer::kVersionQueryWord)},
        static_cast<TaskController *>(this));
    queryLimit_.start(asking_->timeLimitMs());
    queryTask_->startProcess();
}

void ProgrammerQueue::processFinished()
{
    // The query's run has ended by itself, at its time limit or at the output cap.
    queryLimit_.stop();
    const QPointer<programmer::VersionQuery> query = std::exchange(asking_, nullptr);
    TaskWrapper *task = queryTask_.release();
    const bool failedToStart = task->failedToStart();
    const bool overflowed = task->outputOverflowed();
    task->deleteLater(); // this call runs inside it
    if (query)
        query->takeAnswer(queryOutput_, !queryTimedOut_, failedToStart, overflowed);
    QTimer::singleShot(0, this, &ProgrammerQueue::startNextQuery);
}

void ProgrammerQueue::endQuery(bool putBack)
{
    if (!queryTask_)
        return;
    queryLimit_.stop();
    queryTask_->disown();
    queryTask_.reset(); // ends the query's process group
    const QPointer<programmer::VersionQuery> query = std::exchange(asking_, nullptr);
    if (putBack && query)
        waiting_.prepend(query);
}
