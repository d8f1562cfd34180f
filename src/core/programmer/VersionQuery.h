#pragma once
// The programmer's own version query ("-?V"): whether an executable is a programmer that answers,
// and the versions it printed, for the start page and the programmer setting.
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class QProcess;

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

// Runs the query as a child process, one at a time, under a time limit.
class VersionQuery : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeLimitMs = 10'000;
    explicit VersionQuery(QObject *parent = nullptr);
    ~VersionQuery() override;

    // Starts a query (one still running is ended without an answer). answered() follows, also
    // for a path that cannot be run, but never inside this call.
    void start(const QString &path, const QString &howToChoose, int timeLimitMs = kTimeLimitMs);
    bool isRunning() const { return process_ != nullptr; }

signals:
    void answered(const programmer::ProgrammerCheck &check);

private:
    void finish(bool answeredInTime);
    void endProcess();

    QProcess *process_ = nullptr;
    QTimer limit_;
    QString path_;
    QString howToChoose_;
};

} // namespace programmer
