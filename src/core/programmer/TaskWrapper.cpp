#include "programmer/TaskWrapper.h"

#include "base/Diagnostics.h"
#include "base/SystemLog.h"

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

TaskWrapper::TaskWrapper(QStringList arguments, TaskController *controller, ChildLife life)
    : life_(life), controller_(controller), arguments_(std::move(arguments))
{
}

TaskWrapper::~TaskWrapper()
{
    // A programming run is let finish rather than cut: the module would be left half written.
    if (task_ && life_ == ChildLife::OutlivesParent && task_->state() != QProcess::NotRunning)
        task_->waitForFinished(kFinishOnDestructionMs);
    stopProcess();
    delete task_;
}

void TaskWrapper::startProcess()
{
    if (controller_)
        controller_->processStarted();
    task_ = new QProcess;
    delivered_ = 0;
    overflowed_ = false;
    discarded_ = 0;
    discardedTail_.clear();
    task_->setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_LINUX
    // The child is killed when this thread ends, however the program dies (even by SIGKILL), so
    // a programmer left running cannot hold the programmer or keep writing the module. SIGKILL,
    // because a programmer that ignores SIGTERM would live on. A parent that died between the
    // fork and the prctl is seen as a changed parent id: the child then ends at once.
    // A programming run is spared: killed part-way it would leave the module half written.
    const pid_t parent = ::getpid();
    const bool endsWithParent = life_ == ChildLife::EndsWithParent;
    task_->setChildProcessModifier([parent, endsWithParent] {
        ::setsid();
        if (endsWithParent && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent))
            ::_exit(127);
    });
    connect(task_, &QProcess::started, this, [this] { group_ = task_->processId(); });
#endif
    const QString program = arguments_.value(0);
    const QStringList childArguments = arguments_.mid(1);
    task_->setProgram(program);
    task_->setArguments(childArguments);
    connect(task_, &QProcess::readyReadStandardOutput, this, &TaskWrapper::getData);
    connect(task_, &QProcess::finished, this, &TaskWrapper::getData);
    // A launch failure may be known inside start(); report it from the event loop so the
    // controller sees it like any other end of a run.
    connect(task_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            launchFailed();
    }, Qt::QueuedConnection);
    if (lcTask().isDebugEnabled())
        systemLog(QStringLiteral("TaskWrapper(1): In startProcess %1\n")
                      .arg((QStringList{program} + childArguments.mid(0, 2)).join(u' ')));
    task_->start(QIODevice::ReadOnly);
}

void TaskWrapper::getData()
{
    if (!task_)
        return;
    const QByteArray bytes = task_->readAllStandardOutput();
    if (!bytes.isEmpty())
        deliver(bytes);
    if (overflowed_ && life_ == ChildLife::EndsWithParent) {
        if (lcTask().isDebugEnabled())
            systemLog(QStringLiteral("TaskWrapper(1): output over %1 bytes, stopping the run\n").arg(kOutputLimitBytes));
        stopProcess(); // an endless output: nothing more is taken in
    } else if (task_->state() == QProcess::NotRunning && task_->error() != QProcess::FailedToStart) {
        stopProcess(); // end of output: the child has ended and everything it wrote is read
    }
}

void TaskWrapper::launchFailed()
{
    if (!controller_ || !task_)
        return;
    failedToStart_ = true;
    deliver(QStringLiteral("Could not start %1: %2\n").arg(arguments_.value(0), task_->errorString()).toUtf8());
    stopProcess();
}

void TaskWrapper::discard(const QByteArray &bytes)
{
    discarded_ += bytes.size();
    discardedTail_ = (discardedTail_ + bytes).right(kKeptTailBytes);
}

void TaskWrapper::deliver(const QByteArray &chunk)
{
    if (overflowed_) {
        discard(chunk);
        return;
    }
    // Past the limit only the bytes up to it are handed on, and the run is marked.
    const qsizetype room = kOutputLimitBytes - delivered_;
    const QByteArray bytes = chunk.size() > room ? chunk.first(room) : chunk;
    overflowed_ = chunk.size() > room;
    if (overflowed_)
        discard(chunk.sliced(room));
    delivered_ += bytes.size();
    // One decoder for the whole run: a character split across two chunks arrives whole,
    // and bytes that are not UTF-8 become U+FFFD.
    const QString text = decoder_.decode(bytes);
    tail_ = (tail_ + bytes).right(3);
    if (controller_ && !text.isEmpty())
        controller_->appendOutput(text);
}

bool TaskWrapper::endsInsideCharacter(const QByteArray &lastBytes)
{
    // Walk back over continuation bytes to the lead byte and compare the sequence's length.
    for (qsizetype i = lastBytes.size() - 1, continuation = 0; i >= 0; --i, ++continuation) {
        const auto byte = static_cast<unsigned char>(lastBytes[i]);
        if ((byte & 0xC0) == 0x80)
            continue;
        // Bytes that cannot start a sequence were already decoded as U+FFFD.
        const int length = byte >= 0xF5 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
        return length > continuation + 1;
    }
    return false;
}

void TaskWrapper::stopProcess()
{
    if (lcTask().isDebugEnabled())
        systemLog(QStringLiteral("TaskWrapper(1): In stopProcess \n"));
    if (task_) {
        disconnect(task_, nullptr, this, nullptr);
        if (task_->state() != QProcess::NotRunning) {
            task_->terminate();
            signalGroup(SIGTERM);
            // Drain while the child ends; one that ignores the request is killed after a grace period.
            if (!task_->waitForFinished(kTerminateGraceMs)) {
                task_->kill();
                signalGroup(SIGKILL);
                task_->waitForFinished(kTerminateGraceMs);
            }
        }
        // Whatever the child left behind in its group (a wrapper script's programmer) goes too.
        signalGroup(SIGKILL);
        if (controller_) {
            const QByteArray rest = task_->readAllStandardOutput();
            if (!rest.isEmpty())
                deliver(rest);
        }
    }
    if (controller_) {
        // Output that ends inside a character still shows that something was there; output
        // cut at the limit ends where it was cut.
        if (!overflowed_ && endsInsideCharacter(tail_))
            controller_->appendOutput(QString(QChar::ReplacementCharacter));
        // A programming run's output past the cap: its last bytes, which hold its result.
        if (discarded_ > 0 && life_ == ChildLife::OutlivesParent)
            controller_->appendOutput(u'\n' + QString::fromUtf8(discardedTail_));
        TaskController *controller = controller_;
        controller_ = nullptr;
        controller->processFinished();
    }
}

void TaskWrapper::signalGroup(int signal) const
{
#ifdef Q_OS_LINUX
    if (group_ > 0 && ::kill(-pid_t(group_), 0) == 0)
        ::kill(-pid_t(group_), signal);
#else
    Q_UNUSED(signal);
#endif
}

void TaskWrapper::disown()
{
    controller_ = nullptr;
}
