#include "session/ProgrammerRecord.h"

#include "base/ProcessSafety.h"
#include "session/ModuleSession.h"

void recordProgrammingRuns(ModuleSession &session, InstanceLock &lock)
{
    QObject::connect(&session.runs(), &SessionRuns::programmingStarted, &session,
                     [&lock, &session](qint64 group) { lock.recordProgrammer(group, session.programmerPick().path()); });
    QObject::connect(&session.runs(), &SessionRuns::programmingEnded, &session, [&lock] { lock.clearProgrammer(); });
}
