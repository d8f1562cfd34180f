#pragma once
// Drives the module session from the command line: a read, a write or a counter reset, each
// waited for in the event loop under one time limit, each ending in success or in a failure
// with its exit status and the words to say.
#include "ExitCode.h"
#include "session/ModuleSession.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <optional>

struct Failure {
    ExitCode exitCode = ExitProgrammer;
    QString message;
};

class ModuleRun
{
public:
    ModuleRun(ModuleSession &session, int timeLimitMs);

    // Reads the module into the session's image.
    std::optional<Failure> read();
    // Sends the settings (the image is read already), then waits for the read-back and checks
    // that the module holds the settings sent. A history record that could not be added does
    // not stop the write; it is reported in recordProblem().
    std::optional<Failure> writeSettings(const eeprom::StoredSettings &settings, const RecordText &text);
    // Clears one counter of the image as read, sends it and waits for the read-back.
    std::optional<Failure> resetCounter(eeprom::Counter counter, const RecordText &text);

    const std::optional<QString> &recordProblem() const { return recordProblem_; }

private:
    std::optional<RunEnd> nextEnd();
    std::optional<Failure> timedOut();
    std::optional<Failure> probeHexFile() const;
    std::optional<Failure> sent(const WriteOutcome &outcome);
    std::optional<Failure> awaitReadBack();
    std::optional<Failure> failureOf(const RunEnd &end) const;

    ModuleSession &session_;
    int timeLimitMs_;
    QDeadlineTimer deadline_;
    QList<RunEnd> ends_; // run ends not yet taken
    std::optional<QString> recordProblem_;
};
