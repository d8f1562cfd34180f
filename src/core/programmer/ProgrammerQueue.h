#pragma once
// The one way this program runs the programmer: one run at a time, every run under the same
// bounds (the output cap, a time limit, a process group of its own that a stop or the time
// limit ends whole). Module runs (reads, writes, read-backs, diagnostic reads) start when the
// session asks, which first makes sure none is in progress; a version query waits until the
// queue is free. A version query that is running when a module run is asked for is ended and
// asked again once the queue is free, so the module's runs never wait for it.
#include "programmer/TaskWrapper.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace programmer {
class VersionQuery;
}

class ProgrammerQueue : public QObject, private TaskController
{
    Q_OBJECT
public:
    explicit ProgrammerQueue(QObject *parent = nullptr);
    ~ProgrammerQueue() override;

    // --- version queries, run only while no module run is in progress
    void ask(programmer::VersionQuery *query);
    void withdraw(programmer::VersionQuery *query);
    // A run of any kind is in progress.
    bool isBusy() const;
    bool isQuerying() const { return queryTask_ != nullptr; }

signals:
    // The module run passed its time limit; the session stops it as its run toggle does.
    void runTimeLimitReached();

private:
    // --- module runs: the session's runs are the only ones, so that none passes its checks.
    friend class SessionRuns;
    // words: the programmer's path, then its argument words. A programming run (writes) is never
    // cut by the output cap and outlives the program; its time limit still ends it.
    void startRun(const QStringList &words, bool writes, int timeLimitMs, TaskController *controller);
    // Stops the module run in progress: its end is reported to its controller inside this call.
    void stopRun();
    // The module run in progress, or the last one (kept for what it printed and how it ended).
    const TaskWrapper *lastRun() const { return run_.get(); }
    // The module run passed its time limit (read in its end; cleared by the next run).
    bool runTimedOut() const { return runTimedOut_; }

    class RunRelay;
    void processStarted() override {}
    void appendOutput(const QString &text) override { queryOutput_ += text; }
    void processFinished() override;
    void runEnded();
    void startNextQuery();
    void endQuery(bool putBack);

    std::unique_ptr<RunRelay> relay_;
    std::unique_ptr<TaskWrapper> run_;
    bool runActive_ = false;
    bool runTimedOut_ = false;
    QTimer runLimit_;

    QList<QPointer<programmer::VersionQuery>> waiting_;
    QPointer<programmer::VersionQuery> asking_; // the query whose run is in progress
    std::unique_ptr<TaskWrapper> queryTask_;
    QString queryOutput_;
    bool queryTimedOut_ = false;
    QTimer queryLimit_;
};
