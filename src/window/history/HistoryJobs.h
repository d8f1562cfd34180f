#pragma once
// The history page's work off the main thread: whole-file walks that would otherwise stop the
// window answering. Each job gets a stop check that turns true when a newer job of the same
// kind replaces it or when the jobs end; the end waits for every job still running, so none
// outlives the files and the controller it reports to.
#include "history/HistoryScan.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <atomic>
#include <memory>

class HistoryJobs
{
public:
    enum Kind { Scan, Details, Export }; // a newer Scan or Details job replaces the older one

    HistoryJobs();
    ~HistoryJobs();
    HistoryJobs(const HistoryJobs &) = delete;
    HistoryJobs &operator=(const HistoryJobs &) = delete;

    template <typename Work>
    auto run(Kind kind, Work work)
    {
        auto stopped = std::make_shared<std::atomic_bool>(false);
        if (kind != Export) {
            if (m_latest[kind])
                m_latest[kind]->store(true);
            m_latest[kind] = stopped;
        }
        const std::shared_ptr<std::atomic_bool> closing = m_closing;
        return QtConcurrent::run(&m_pool, [stopped, closing, work = std::move(work)] {
            return work(StopCheck([stopped, closing] { return stopped->load() || closing->load(); }));
        });
    }

    // Calls done(result) in the context's thread once the future has ended, unless the context
    // has gone by then.
    template <typename T, typename Done>
    static void whenDone(QObject *context, const QFuture<T> &future, Done done)
    {
        auto *watcher = new QFutureWatcher<T>(context);
        QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
            watcher->deleteLater();
            done(watcher->future().result());
        });
        watcher->setFuture(future);
    }

private:
    QThreadPool m_pool;
    std::shared_ptr<std::atomic_bool> m_closing = std::make_shared<std::atomic_bool>(false);
    std::array<std::shared_ptr<std::atomic_bool>, 2> m_latest;
};
