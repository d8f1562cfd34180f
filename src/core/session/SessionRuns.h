#pragma once
// The session's runs of the programmer on the module, one at a time through the session's
// queue: a read, one of the programmer's reading commands, a write's programming run, the
// read-back after it; their state and output, the run toggle that stops one, and how each
// finished run is judged and what it leaves the session knowing of the module.
#include "eeprom/EepromImage.h"
#include "programmer/ProgrammerCommands.h"
#include "programmer/RunJudgement.h"
#include "session/HeldDelivery.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ModuleSession;

enum class RunState { Idle, Reading, Writing, WaitingToReadBack, ReadingBack };

// Why a run was started, which decides what its end means.
enum class RunPurpose {
    Read,     // a read the technician asked for
    ReadBack, // the read that follows a write
    Write,    // a write of the session's image
    Raw,      // one of the programmer's own commands, run as asked
    ReadBeforeWrite, // the read a write makes first when the module's contents are not known
};

// How a finished run was taken.
struct RunEnd {
    programmer::Command command = programmer::Command::ReadAll;
    RunPurpose purpose = RunPurpose::Read;
    programmer::RunVerdict verdict;
    enum Dump { NotRead, Accepted, Rejected } dump = NotRead; // Rejected: no usable values
    bool retrying = false;      // a read-back found no dump and is tried again shortly
    bool readBackGaveUp = false; // a read-back found no dump for too long: the wait is over
    bool afterProgramming = false; // a read-back that follows a programming run of this session
    QString dumpRefusal;         // Rejected: why the dump reader refused the dump, in words
    bool anotherModule = false;  // an accepted dump of a module with another serial than the last
    bool timedOut = false;       // the programmer did not answer in time and was stopped
    bool diagnostic = false;     // a read of part of the cells (0x67-0x7F): its output is all it gives
    std::optional<int> exitCode; // the programmer's exit status; none when it was stopped or never ran
};

class SessionRuns : public QObject
{
    Q_OBJECT
public:
    RunState state() const { return state_; }
    bool isRunning() const { return running_; }
    // The output of the current (or last) run, as far as it has been delivered.
    const QString &output() const { return output_; }
    // The argument words of the current (or last) run, the programmer's path first.
    QStringList currentCommand() const;
    // A programming run is in progress (the module is being written).
    bool isProgramming() const { return isRunning() && state_ == RunState::Writing; }

    // While a run is in progress each of these stops it instead and starts nothing; the
    // stopped run's end is reported before the call returns.
    void read();
    // One of the programmer's reading commands, run as asked. A command that writes the module is
    // refused (false, nothing run): the module is written only through the write path.
    bool runCommand(programmer::Command command);
    // Stops the run in progress, if any; a programming run is never cut: false when one goes on
    // (writeContinues says so), to end by itself or at the write's time limit.
    bool stop();

    // While this says yes (an alert waits for its answer), a run's output and its end and the
    // refresh ticks wait, and are delivered once it says no.
    void setHoldCheck(std::function<bool()> held) { delivery_.setHoldCheck(std::move(held)); }

signals:
    void stateChanged(RunState state);
    void runStarted(const QStringList &command);
    // The run has ended; what it did is judged next (and reported by runEnded).
    void runOver();
    void outputAppended(const QString &chunk);
    void runEnded(const RunEnd &end);
    // A request to stop came during a programming run: the run goes on to its end.
    void writeContinues();
    // A programming run started in a process group of its own (it outlives the program), and
    // its end: whoever holds the instance lock records the group between the two.
    void programmingStarted(qint64 group);
    void programmingEnded();

private:
    friend class ModuleSession;
    friend class WritePath;
    friend class ReadBackClock;
    explicit SessionRuns(ModuleSession &session);

    void start(programmer::Command command, RunPurpose purpose);
    // The run toggle: true when a run was in progress and has been stopped (or, for a
    // programming run unless stopWrite, goes on to its end); nothing new is started then.
    enum class StopWrite { No, Yes };
    bool stopRunInProgress(StopWrite stopWrite = StopWrite::No);
    void judgeFinishedRun();
    void takeDump(RunEnd &end);
    void setState(RunState state);
    void checkAfterRun(const RunEnd &end, RunState next);

    ModuleSession &session_;
    RunState state_ = RunState::Idle;
    RunPurpose purpose_ = RunPurpose::Read;
    programmer::Command command_ = programmer::Command::ReadAll;
    bool running_ = false;
    bool stopped_ = false; // the run in progress was stopped (the toggle, Stop, its time limit)
    QString output_;
    HeldDelivery delivery_; // the run's output and end, held while an alert waits
};
