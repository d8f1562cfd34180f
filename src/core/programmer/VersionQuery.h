#pragma once
// The programmer's own version query ("-?V"): whether an executable is a programmer that answers,
// and the versions it printed, for the start page and the programmer setting.
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class ProgrammerQueue;

namespace programmer {

inline constexpr char kVersionQueryWord[] = "-?V";

struct ProgrammerCheck {
    enum class Result { Checking, Found, Missing, NotExecutable, NoAnswer };
    Result result = Result::Checking;
    QString version;  // the executable's version as it printed it
    QString firmware; // the programmer's firmware version, or its words when none is on USB
    bool onUsb = false; // it names a firmware version: a programmer is plugged in
    QString text;     // what the window shows
    bool found() const { return result == Result::Found; }
};

// What the window shows while the query runs.
ProgrammerCheck checkingProgrammer(const QString &path);
// The checks that need no run: a path that is missing or cannot be executed. nullopt when it
// may be run. howToChoose ends the text: how this program lets another programmer be chosen.
std::optional<ProgrammerCheck> checkProgrammerFile(const QString &path, const QString &howToChoose);
// Judges the query's output; answeredInTime is false when it was stopped at the time limit.
ProgrammerCheck judgeVersionAnswer(const QString &path, const QString &output, bool answeredInTime,
                                   const QString &howToChoose);

// One asker's version query. It runs through the programmer queue, so it waits while a run of
// the module is in progress, and it has the bounds every run has: the output cap, its time
// limit, its own process group.
class VersionQuery : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeLimitMs = 10'000;
    explicit VersionQuery(ProgrammerQueue &queue, QObject *parent = nullptr);
    ~VersionQuery() override;

    // Asks for a query of the path (one asked before and not answered yet is replaced).
    // answered() follows, also for a path that cannot be run, but never inside this call.
    void start(const QString &path, const QString &howToChoose, int timeLimitMs = kTimeLimitMs);
    // Asked and not answered yet: waiting for the queue, or running.
    bool isRunning() const { return asked_; }
    const QString &path() const { return path_; }
    int timeLimitMs() const { return timeLimitMs_; }

    // The queue's report of the query's run.
    void takeAnswer(const QString &output, bool answeredInTime, bool failedToStart, bool outputOverflowed);

signals:
    void answered(const programmer::ProgrammerCheck &check);

private:
    QPointer<ProgrammerQueue> queue_; // may end before its askers
    QString path_;
    QString howToChoose_;
    int timeLimitMs_ = kTimeLimitMs;
    bool asked_ = false;
    int asks_ = 0; // so a refusal queued for an earlier ask is not taken for a later one
};

} // namespace programmer
