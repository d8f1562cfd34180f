#pragma once
// Keeps the session's programming runs with the instance lock: each run's process group is
// recorded beside the lock from its start to its end, so a start after this program died
// mid-write finds the programmer still writing and waits for it.
class InstanceLock;
class ModuleSession;

void recordProgrammingRuns(ModuleSession &session, InstanceLock &lock);
