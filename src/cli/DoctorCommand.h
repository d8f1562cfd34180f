#pragma once
// The doctor command: the programmer check, a finding to a line with its fix, and whether the
// bench is ready (exit status 0) or not (2); with --read it also reads the module.
#include "CommandDeadline.h"
#include "CommandLine.h"

int doctorCommand(const Request &request, const CommandDeadline &deadline);
