#pragma once
// Before the module is programmed: whether the history can take the write's record. A history
// that cannot (not UTF-8, unreadable, not writable) refuses the write unless the command was
// given --no-record, so no module is programmed without the record it was meant to have.
#include "CommandLine.h"
#include "ModuleRun.h"

#include "session/ModuleSession.h"

#include <optional>

// Why the write is refused (exit status 3), or nothing when it may go on.
std::optional<Failure> refusedForRecord(const ModuleSession &session, const Request &request);
