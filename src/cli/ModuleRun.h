#pragma once
// Drives the module session from the command line: a read, a write or a counter reset, each
// waited for in the event loop under the command's time limit, each ending in success or in a
// failure with its exit status and the words to say.
#include "CommandDeadline.h"
#include "ExitCode.h"
#include "session/ModuleSession.h"

#include <QEventLoop>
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
    // Takes the termination signals of the session's TerminationSignals child, when it has one.
    ModuleRun(ModuleSession &session, const CommandDeadline &deadline);
    ~ModuleRun();
    ModuleRun(const ModuleRun &) = delete;
    ModuleRun &operator=(const ModuleRun &) = delete;

    // Reads the module into the session's image.
    std::optional<Failure> read();
    // Sends the request through the session's one write path (the image is read already), then
    // waits for the read-back; success only when the session verified it. A history record that
    // cannot be added stops the write before anything is sent (unless --no-record left it out).
    // Nothing is sent once the command's time is up; a programming run under way is waited for
    // past it.
    std::optional<Failure> write(const WriteRequest &request);

    // A termination signal: a run that is not writing the module is stopped and the command
    // ends with 128 + the signal's number; a write goes on to its read-back first.
    void interrupt(int signal);
    // The signal that came during a write, which was finished first; 0 when none.
    int deferredSignal() const { return deferred_; }

private:
    std::optional<RunEnd> nextEnd();
    std::optional<Failure> timedOut();
    std::optional<Failure> probeHexFile() const;
    std::optional<Failure> sent(const WriteOutcome &outcome);
    std::optional<Failure> awaitReadBack();
    std::optional<Failure> verification() const;
    std::optional<Failure> failureOf(const RunEnd &end) const;

    ModuleSession &session_;
    const CommandDeadline &deadline_;
    QList<RunEnd> ends_; // run ends not yet taken
    int interrupted_ = 0;
    int deferred_ = 0;
    QEventLoop *waiting_ = nullptr;
    QList<QMetaObject::Connection> connections_;
};
