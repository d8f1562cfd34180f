#pragma once
// Drives the module session from the command line: a read, a write or a counter reset, each
// waited for in the event loop under the command's time limit, each ending in success or in a
// failure with its exit status and the words to say.
#include "CommandDeadline.h"
#include "CommandLine.h"
#include "ExitCode.h"
#include "session/ModuleSession.h"

struct WriteResult;

#include <QEventLoop>
#include <QList>
#include <QString>
#include <functional>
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
    // Runs the request as one ModuleWrite (the image is read already) to its end; success only
    // when the read-back verified it. A history record that cannot be added stops the write
    // before anything is sent (unless --no-record left it out). Nothing is sent once the
    // command's time is up; a programming run under way is waited for past it.
    // confirm, when given, is asked once the request has passed its checks, before the probe;
    // the history is seeded and asked whether it takes the record (command) just before sending.
    std::optional<Failure> write(const WriteRequest &request, const Request &command,
                                 std::function<bool(const PreparedWrite &)> confirm = {});

    // A termination signal: a run that is not writing the module is stopped and the command
    // ends with 128 + the signal's number; a write goes on to its read-back first.
    void interrupt(int signal);
    // The signal that came during a write, which was finished first; 0 when none.
    int deferredSignal() const { return deferred_; }

private:
    std::optional<RunEnd> nextEnd();
    std::optional<Failure> timedOut();
    std::optional<Failure> notSent(const WriteOutcome &outcome) const;
    std::optional<Failure> failureOf(const WriteResult &result) const;
    std::optional<Failure> failureOf(const RunEnd &end) const;

    ModuleSession &session_;
    const CommandDeadline &deadline_;
    QList<RunEnd> ends_; // run ends not yet taken
    int interrupted_ = 0;
    int deferred_ = 0;
    QEventLoop *waiting_ = nullptr;
    QList<QMetaObject::Connection> connections_;
};
