#pragma once
// The module as this program knows it: the programmer run in progress and its output, the files
// a write goes through, the write itself and the re-read that follows it; beside them what the
// module holds (ModuleKnowledge), the backups and the verification log (BackupsAndLog) and the
// history (SessionHistory). The window and the command-line tool both drive the module through
// one session, each write as one ModuleWrite; neither keeps any of this state of its own.
#include "eeprom/EepromImage.h"
#include "eeprom/FieldMap.h"
#include "history/HistoryFile.h"
#include "history/HistoryListing.h"
#include "programmer/ProgrammerQueue.h"
#include "programmer/ProgrammerSetting.h"
#include "programmer/RunJudgement.h"
#include "programmer/TaskWrapper.h"
#include "session/BackupsAndLog.h"
#include "session/HeldDelivery.h"
#include "session/ModuleKnowledge.h"
#include "session/RunLimits.h"
#include "session/SessionHistory.h"
#include "session/Verification.h"
#include "session/WritePath.h"
#include "session/WriteChecks.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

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

// The files a write goes through.
struct SessionFiles {
    QString hexFile;     // the Intel HEX text the programmer programs from
    QString historyFile; // one record per write, newest first
    // ~/halvorix.hex and ~/halvorix.txt
    static SessionFiles inHome();
};

class ModuleSession : public QObject
{
    Q_OBJECT
public:
    explicit ModuleSession(SessionFiles files = SessionFiles::inHome(), QObject *parent = nullptr);
    ~ModuleSession() override;

    const SessionFiles &files() const { return files_; }
    void setFiles(SessionFiles files) { files_ = std::move(files); }
    // The programmer each run starts (the simulator started on, else HALVORIX_PK2CMD, else the
    // chosen one, else the installed one) and how long a run may take.
    programmer::ProgrammerPick &programmerPick() { return programmerPick_; }
    const programmer::ProgrammerPick &programmerPick() const { return programmerPick_; }
    RunLimits &runLimits() { return limits_; }
    const RunLimits &runLimits() const { return limits_; }

    // Every run of the programmer goes through this queue, one at a time: the module's runs
    // and the version queries the window and the tool ask for.
    ProgrammerQueue &programmerQueue() { return queue_; }

    RunState state() const { return state_; }
    bool isRunning() const { return running_; }
    // The output of the current (or last) run, as far as it has been delivered.
    const QString &output() const { return output_; }
    // The argument words of the current (or last) run, the programmer's path first.
    QStringList currentCommand() const { return queue_.lastRun() ? queue_.lastRun()->arguments() : QStringList(); }

    // What the session knows the module holds, the backups and the verification log, the history.
    const ModuleKnowledge &knowledge() const { return knowledge_; }
    BackupsAndLog &backupsAndLog() { return backupsAndLog_; }
    const BackupsAndLog &backupsAndLog() const { return backupsAndLog_; }
    const SessionHistory &history() const { return history_; }
    // Takes an image as the working image and the module at hand, as if it had been read.
    void loadImage(const EepromImage &image);
    // The module is gone (disconnected, or a read gave no data); emits moduleChanged.
    void forgetModule();

    // --- programmer runs. While a run is in progress each of these stops it instead and
    // starts nothing; the stopped run's end is reported before the call returns.
    void read();
    // One of the programmer's reading commands, run as asked. A command that writes the module is
    // refused (false, nothing run): the module is written only through write().
    bool runCommand(programmer::Command command);
    // Stops the run in progress, if any; a programming run is never cut: false when one goes on
    // (writeContinues says so), to end by itself or at the write's time limit.
    bool stop();
    // A programming run is in progress (the module is being written).
    bool isProgramming() const { return isRunning() && state_ == RunState::Writing; }
    // A write has started and its outcome is not known yet (programming or waiting for its read-back).
    bool writeInProgress() const { return isProgramming() || checkPending(); }
    // Runs the action once no write is in progress: at once, or after the write's programming
    // run and its read-back (a request to quit waits for them).
    void afterWrite(std::function<void()> action);

    // Writes the probe text as the whole hex file and reads it back: true when identical;
    // otherwise cause, when given, says why in the system's words when it knows.
    bool probeHexFile(const QString &probeText, QString *cause = nullptr) const;

    // --- writes. Every road to the module goes through the write path (a ModuleWrite runs one
    // write to its end through it).
    WritePath &writePath() { return writePath_; }

    // --- the re-read after a write. The session's own timer ticks once a second; ticks
    // are counted while a write runs or waits to be read back, and the fourth starts the read.
    void tick();
    void restartCount() { count_ = 0; }
    // No read-back is wanted any more (the window went back to its start page).
    void stopWaiting();
    // Waits for a read-back without a write (the window wants the module shown again).
    void waitToReadBack();
    int countedTicks() const { return count_; }
    // While this says yes (an alert waits for its answer), a run's output and its end and the
    // refresh ticks wait, and are delivered once it says no.
    void setHoldCheck(std::function<bool()> held) { delivery_.setHoldCheck(std::move(held)); }

    static constexpr int kTicksBeforeRead = 3;

signals:
    void stateChanged(RunState state);
    void runStarted(const QStringList &command);
    // The run has ended; what it did is judged next (and reported by runEnded).
    void runOver();
    void outputAppended(const QString &chunk);
    void runEnded(const RunEnd &end);
    void imageRead();
    // hasModule() changed to no; a dump taken says yes by imageRead.
    void moduleChanged();
    void logMessage(const QString &text);
    // A request to stop came during a programming run: the run goes on to its end.
    void writeContinues();
    // A programming run started in a process group of its own (it outlives the program), and
    // its end: whoever holds the instance lock records the group between the two.
    void programmingStarted(qint64 group);
    void programmingEnded();
private:
    void startRun(programmer::Command command, RunPurpose purpose);
    // The run toggle: true when a run was in progress and has been stopped (or, for a
    // programming run unless stopWrite, goes on to its end); nothing new is started then.
    enum class StopWrite { No, Yes };
    bool stopRunInProgress(StopWrite stopWrite = StopWrite::No);
    void runAfterWrite();
    void judgeFinishedRun();
    void takeDump(RunEnd &end);
    void setState(RunState state);
    void checkAfterRun(const RunEnd &end, RunState next);
    bool checkPending() const { return backupsAndLog_.checkPending(); }

    SessionFiles files_;
    programmer::ProgrammerPick programmerPick_;
    RunLimits limits_;
    RunState state_ = RunState::Idle;
    RunPurpose purpose_ = RunPurpose::Read;
    programmer::Command command_ = programmer::Command::ReadAll;
    ProgrammerQueue queue_;
    bool running_ = false;
    QString output_;
    int count_ = 0;
    QTimer ticker_;
    QElapsedTimer readBackSince_;

    HeldDelivery delivery_; // the run's output and end, held while an alert waits

    QList<std::function<void()>> afterWrite_;

    ModuleKnowledge knowledge_;
    BackupsAndLog backupsAndLog_;
    SessionHistory history_;
    WritePath writePath_;

    friend class WritePath;
};
