#pragma once
// Guards the window and the command-line tool take before they touch the user's files.
#include <QDateTime>
#include <QString>

#include <optional>

// Ignores SIGXFSZ for the whole process (and the programmer runs it starts), so a write past
// the file-size limit fails with "File too large" and is reported like any failed write,
// instead of ending the program. Call once, first thing in main().
void ignoreFileSizeSignal();

// Why the home folder cannot hold the program's files: HOME unset or empty (Qt would then use
// "/"), not an absolute path, missing, or not a folder. nullopt when it is a folder. Checked
// before anything is written; on a problem the program shows the text and writes nothing.
std::optional<QString> homeFolderProblem();

// One Halvorix program at a time per account: the window and the command-line tool each hold
// this lock for as long as they run, so two of them never write the hex file, the history or
// the module at once. The lock is the system's lock (flock) on ~/.halvorix.lock beside the
// history file ~/halvorix.txt, which names its holder in QLockFile's layout (process id,
// program, host); the system releases it when its process ends, so a lock file left by a
// process that has died, or one that names no holder (as a power cut can leave it), is simply
// taken, and a live holder's lock never goes stale by age, however long it runs. Its file is
// not synced: after a crash nothing holds it. A folder or a link in the lock file's place is
// reported with what to remove.
class InstanceLock
{
public:
    struct Holder {
        qint64 pid = 0;
        QString program; // the file name of the holder's executable ("halvorix")
        QString host;    // the machine it runs on
    };

    explicit InstanceLock(const QString &path = defaultPath());
    ~InstanceLock() { unlock(); }
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    // "~/.halvorix.lock", with the home folder of QDir::homePath().
    static QString defaultPath();

    // Takes the lock without waiting; false when another live program holds it or the lock
    // file cannot be made. Released by unlock() or destruction.
    bool tryLock();
    void unlock();
    bool isLocked() const { return fd_ >= 0; }
    // After a refused tryLock: another program holds it (not a file that cannot be made or locked).
    bool heldByAnother() const { return refusal_ == Refusal::Held; }
    const QString &path() const { return path_; }

    // After a refused tryLock: who holds the lock, when its file could be read.
    std::optional<Holder> holder() const;

    // A programming run outlives the program that started it (killed part-way it would leave
    // the module half written), so the lock alone does not say the programmer is free. Its
    // process group is recorded beside the lock (<lock>.programmer: group, its leader's start
    // time, when, the programmer's path) while it runs; a start that
    // takes the lock after a program died mid-write finds the group still alive and waits.
    struct Programmer {
        qint64 group = 0;
        QString path;      // the programmer's path
        QDateTime since;   // when it was started
    };
    // Held lock only: records the programming run's process group, or clears the record.
    void recordProgrammer(qint64 group, const QString &path);
    void clearProgrammer();
    // The recorded programmer while it runs (its group's leader, not a zombie); a record of one
    // that has ended is removed.
    std::optional<Programmer> runningProgrammer();
    // Waits up to limitMs for the recorded programmer to end: true when none runs (any more).
    bool waitForProgrammer(int limitMs);
    // How long a start waits for it: a write takes seconds, its time limit a minute.
    static constexpr int kProgrammerWaitMs = 60000;
    // That the start waits for it, and who holds the programmer when the wait is over.
    static QString programmerWaitText(const Programmer &programmer);
    static QString programmerBusyText(const Programmer &programmer);
    // After a refused tryLock: why, in a sentence for the technician, naming the holder's
    // program and process id when they are known.
    QString problem() const;

private:
    enum class Refusal { None, Held, Permission, Unknown };
    QString notALockFile() const;
    QString programmerPath() const { return path_ + QStringLiteral(".programmer"); }
    QString path_;
    int fd_ = -1;
    Refusal refusal_ = Refusal::None;
    QString blocked_; // what stands in the lock file's place, when it is not a lock file
};
