#include "history/HistoryJobs.h"

HistoryJobs::HistoryJobs()
{
    m_pool.setMaxThreadCount(2); // a scan and a record's details at once
}

HistoryJobs::~HistoryJobs()
{
    m_closing->store(true);
    m_pool.waitForDone();
}
