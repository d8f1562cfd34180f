#pragma once
// The tool's history command: the newest records as the window lists them, or every record as
// the window's CSV export writes them. Both stream the file line by line, so a history of any
// size, or with a line of any length, is printed in bounded memory.
#include "CommandDeadline.h"
#include "CommandLine.h"

#include <QString>

// Prints the history file's records to standard output; the exit status. Stopped (status 2)
// when the deadline passes before the file is read as far as the command needs.
int historyCommand(const QString &historyPath, const Request &request, const CommandDeadline &deadline);
