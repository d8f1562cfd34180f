#pragma once
// The report command: the service report is laid out and printed by halvorix-report beside the
// tool, which needs Qt Gui; the tool stays on Qt Core and hands the request on.
#include "CommandLine.h"

// Runs halvorix-report with its output and error as the tool's own; its exit status, or 3 when
// it cannot be run.
int reportCommand(const Request &request);
