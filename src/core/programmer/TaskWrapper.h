#pragma once
// Runs one external program as a child process, hands its output (standard output and standard
// error merged) to a controller chunk by chunk, and reports when the run has ended.
// A run's output is bounded: past kOutputLimitBytes a read is stopped and ends with
// outputOverflowed() set; a programming run is never cut for it: the rest of its output is read
// and discarded (discardedBytes() says how much), and its last bytes are delivered at its end. On Linux the child runs in a session (and process group) of its own,
// so a terminal's Ctrl-C or hang-up does not reach it, and a stop ends the whole group (a
// programmer started through a wrapper script leaves nothing running). A read is killed when
// the thread that started it dies; a programming run outlives the program, so that a program
// that dies never leaves the module half written.
#include <QObject>
#include <QProcess>
#include <QStringConverter>
#include <QStringList>
#include <optional>

class TaskController
{
public:
    virtual ~TaskController() = default;
    virtual void processStarted() = 0;
    virtual void appendOutput(const QString &text) = 0;
    virtual void processFinished() = 0;
};

class TaskWrapper : public QObject
{
    Q_OBJECT
public:
    // arguments[0] is the program's path, the rest its argument words, passed without a shell.
    enum class ChildLife { EndsWithParent, OutlivesParent };
    TaskWrapper(QStringList arguments, TaskController *controller, ChildLife life = ChildLife::EndsWithParent);
    ~TaskWrapper() override;

    void startProcess();
    void stopProcess();
    // Forgets the controller: a later stop or destruction reports nothing.
    void disown();
    const QStringList &arguments() const { return arguments_; }
    // True when the program could not be started; its output then says why.
    bool failedToStart() const { return failedToStart_; }
    // True once the output of a read passed kOutputLimitBytes: the child was stopped, only the
    // first kOutputLimitBytes were delivered, and the run is to be judged as unreadable output.
    // Read it in processFinished.
    bool outputOverflowed() const { return overflowed_ && life_ == ChildLife::EndsWithParent; }
    // The bytes a programming run printed past kOutputLimitBytes, read and not delivered (but for
    // the last kKeptTailBytes of them, delivered at its end).
    qint64 discardedBytes() const { return discarded_; }
    // The exit code of a child that ended by itself; none when it never started, was killed or crashed.
    std::optional<int> exitCode() const
    {
        if (!task_ || failedToStart_ || task_->exitStatus() != QProcess::NormalExit || task_->state() != QProcess::NotRunning)
            return std::nullopt;
        return task_->exitCode();
    }
    // The child's process id while it runs, 0 otherwise.
    qint64 processId() const { return task_ ? task_->processId() : 0; }

    // How long a stop waits for a terminated child before killing it.
    static constexpr int kTerminateGraceMs = 2000;
    // How long the destruction of a programming run waits for it to end before stopping it.
    static constexpr int kFinishOnDestructionMs = 60000;
    // The most output a run delivers; the programmer's real answers are under 1 KB.
    static constexpr qsizetype kOutputLimitBytes = 1024 * 1024;
    // What a programming run's end keeps of the output past the cap: its result line is there.
    static constexpr qsizetype kKeptTailBytes = 4096;

private:
    void getData();
    void deliver(const QByteArray &bytes);
    void launchFailed();
    void discard(const QByteArray &bytes);
    // True when the bytes end part-way through a UTF-8 sequence.
    static bool endsInsideCharacter(const QByteArray &lastBytes);

    // Sends the signal to the child's process group, if it still has members.
    void signalGroup(int signal) const;

    QProcess *task_ = nullptr;
    ChildLife life_;
    qint64 group_ = 0; // the child's process group (its process id), once started
    TaskController *controller_;
    QStringList arguments_;
    QStringDecoder decoder_{QStringDecoder::Utf8};
    bool failedToStart_ = false;
    qsizetype delivered_ = 0; // bytes of output handed on so far
    bool overflowed_ = false;
    qint64 discarded_ = 0;
    QByteArray discardedTail_; // the last kKeptTailBytes past the cap
    QByteArray tail_; // the last bytes of the output, to tell whether it ended inside a character
};
