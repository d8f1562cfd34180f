#pragma once
// The bundle command: the support bundle written to a file, with the list of what went in.
#include "CommandLine.h"

// Asks the programmer for its version (unless the window holds the programmer), writes the
// bundle and prints its manifest; 0, or 3 when the file cannot be written.
int bundleCommand(const Request &request);
