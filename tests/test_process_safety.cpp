// The guards a program takes before touching the user's files: the home-folder check, writes past
// the file-size limit failing instead of killing the process, and one program per account.
#include "base/ProcessSafety.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Run as a child process in one of two roles, chosen by the variable that is set.
constexpr char kLockHelperVariable[] = "HALVORIX_SAFETY_HOLD_LOCK";       // path of the lock
constexpr char kFileSizeHelperVariable[] = "HALVORIX_SAFETY_WRITE_PAST";  // file to write

// Takes the lock, says "locked" or "refused", then holds it until its input closes.
int holdLock(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InstanceLock lock(QFile::decodeName(qgetenv(kLockHelperVariable)));
    const bool locked = lock.tryLock();
    std::printf("%s\n", locked ? "locked" : "refused");
    std::fflush(stdout);
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return locked ? 0 : 1;
}

// Ignores SIGXFSZ, lowers the file-size limit, writes past it and prints what the write said.
int writePastTheLimit()
{
    ignoreFileSizeSignal();
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 100;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 2;
    QFile file(QFile::decodeName(qgetenv(kFileSizeHelperVariable)));
    if (!file.open(QIODevice::WriteOnly))
        return 3;
    errno = 0;
    const bool written = file.write(QByteArray(1000, 'x')) == 1000 && file.flush();
    std::printf("%s\n", written ? "written" : std::strerror(errno));
    return 0;
}

struct Holder {
    QProcess process;
    bool start(const QString &lockPath)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kLockHelperVariable), lockPath);
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), {});
        return process.waitForStarted() && process.waitForReadyRead(20000);
    }
    QByteArray said() { return process.readLine().trimmed(); }
    bool endNormally()
    {
        process.closeWriteChannel();
        return process.waitForFinished(10000);
    }
};

// HOME set as given while it lives.
class HomeAs
{
public:
    explicit HomeAs(const std::optional<QByteArray> &value) : saved_(qgetenv("HOME")), had_(qEnvironmentVariableIsSet("HOME"))
    {
        value ? qputenv("HOME", *value) : qunsetenv("HOME");
    }
    ~HomeAs() { had_ ? qputenv("HOME", saved_) : qunsetenv("HOME"); }

private:
    QByteArray saved_;
    bool had_;
};

} // namespace

class TestProcessSafety : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch;

private slots:
    void homeFolderProblems_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("home");
        QTest::addColumn<QString>("problem"); // a part of the text; empty: no problem
        const QByteArray file = QFile::encodeName(scratch.filePath("a-file"));
        QVERIFY(QFile(scratch.filePath("a-file")).open(QIODevice::WriteOnly));
        QTest::newRow("unset") << std::optional<QByteArray>() << "is not set";
        QTest::newRow("empty") << std::optional<QByteArray>("") << "is not set";
        QTest::newRow("relative") << std::optional<QByteArray>("home/tech") << "not an absolute path";
        QTest::newRow("missing") << std::optional<QByteArray>(QFile::encodeName(scratch.filePath("gone")))
                                 << "does not exist";
        QTest::newRow("a file") << std::optional<QByteArray>(file) << "is not a folder";
        QTest::newRow("a folder") << std::optional<QByteArray>(QFile::encodeName(scratch.path())) << "";
    }
    void homeFolderProblems()
    {
        QFETCH(std::optional<QByteArray>, home);
        QFETCH(QString, problem);
        const HomeAs as(home);
        const std::optional<QString> told = homeFolderProblem();
        QCOMPARE(told.has_value(), !problem.isEmpty());
        if (told) {
            QVERIFY2(told->contains(problem), qPrintable(*told));
            QVERIFY2(told->contains(QFile::decodeName(home.value_or(""))), qPrintable(*told));
        }
    }

    void writePastTheFileSizeLimitFailsLikeAnyWrite()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFileSizeHelperVariable), scratch.filePath("big"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit); // not ended by SIGXFSZ
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("File too large"));
    }

    void secondProgramIsRefusedAndToldWhoHolds()
    {
        const QString path = scratch.filePath("held.lock");
        Holder first;
        QVERIFY(first.start(path));
        QCOMPARE(first.said(), QByteArray("locked"));

        InstanceLock second(path);
        QVERIFY(!second.tryLock());
        QVERIFY(!second.isLocked());
        const auto holder = second.holder();
        QVERIFY(holder.has_value());
        QCOMPARE(holder->pid, first.process.processId());
        // The program is named as its executable is.
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QCOMPARE(holder->program, program);
        const QString problem = second.problem();
        QVERIFY2(problem.contains(QStringLiteral(": %1, process %2 (").arg(program).arg(first.process.processId())),
                 qPrintable(problem));

        // A holder that has run for hours keeps its lock.
        QFile lockFile(path);
        QVERIFY(lockFile.open(QIODevice::ReadWrite));
        QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-6 * 3600), QFileDevice::FileModificationTime));
        lockFile.close();
        QVERIFY(!second.tryLock());

        // A third program started the same way is refused too.
        Holder third;
        QVERIFY(third.start(path));
        QCOMPARE(third.said(), QByteArray("refused"));
        QVERIFY(third.endNormally());

        // When the holder ends, its lock goes with it and the next program takes it.
        QVERIFY(first.endNormally());
        QVERIFY(!QFile::exists(path));
        QVERIFY(second.tryLock());
        QVERIFY(second.problem().isEmpty());
        second.unlock();
        QVERIFY(!QFile::exists(path));
    }

    void lockOfADeadProgramIsTakenOver()
    {
        const QString path = scratch.filePath("stale.lock");
        Holder dead;
        QVERIFY(dead.start(path));
        QCOMPARE(dead.said(), QByteArray("locked"));
        const qint64 deadPid = dead.process.processId();
        dead.process.kill(); // SIGKILL: the lock file stays behind
        QVERIFY(dead.process.waitForFinished(10000));
        QVERIFY(QFile::exists(path));

        {
            InstanceLock next(path);
            QVERIFY2(next.tryLock(), qPrintable(next.problem()));
            qint64 pid = 0;
            QString host, program;
            QVERIFY(QLockFile(path).getLockInfo(&pid, &host, &program));
            QCOMPARE(pid, QCoreApplication::applicationPid());
            QVERIFY(pid != deadPid);
        }
        QVERIFY(!QFile::exists(path)); // released on destruction
    }

    // A copy of an earlier build holds a QLockFile on the same path (created alone, kept with the
    // system's lock, never stale by age): each keeps the other out, and takes over when it ends.
    void earlierBuildsLockAndThisOneKeepEachOtherOut()
    {
        const QString path = scratch.filePath("earlier.lock");
        {
            QLockFile earlier(path);
            earlier.setStaleLockTime(0);
            QVERIFY(earlier.tryLock(0));
            InstanceLock now(path);
            QVERIFY(!now.tryLock());
            QVERIFY2(now.problem().contains(QStringLiteral(", process %1 (").arg(QCoreApplication::applicationPid())),
                     qPrintable(now.problem()));
            earlier.unlock();
            QVERIFY2(now.tryLock(), qPrintable(now.problem()));

            QLockFile earlierStarting(path);
            earlierStarting.setStaleLockTime(0);
            QVERIFY(!earlierStarting.tryLock(0));
            QCOMPARE(earlierStarting.error(), QLockFile::LockFailedError);
        }
        QVERIFY(!QFile::exists(path));
    }

    // A lock file that names no holder, as a power cut leaves it (empty, or cut in the middle),
    // is taken over once nobody holds the system's lock on it; one that is still being made (a
    // holder keeps the system's lock from creating it) is not.
    void unnamedLockIsTakenOver_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbled") << QByteArray("\x00\x00\x00\x00");
        QTest::newRow("no process id") << QByteArray("\nhalvorix\n");
    }
    void unnamedLockIsTakenOver()
    {
        QFETCH(QByteArray, content);
        const QString path = scratch.filePath("unnamed.lock");
        {
            QFile left(path);
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.write(content);
            QVERIFY(left.flush());
            QVERIFY(left.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
        {
            // Someone keeps the system's lock on it: it is in use, not left behind.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            QVERIFY(fd >= 0);
            QCOMPARE(::flock(fd, LOCK_EX), 0);
            InstanceLock refused(path);
            QVERIFY(!refused.tryLock());
            QVERIFY2(refused.problem().startsWith(QStringLiteral("Another Halvorix program is running")),
                     qPrintable(refused.problem()));
            ::close(fd);
        }
        {
            InstanceLock next(path);
            QVERIFY2(next.tryLock(), qPrintable(next.problem()));
            qint64 pid = 0;
            QString host, program;
            QVERIFY(QLockFile(path).getLockInfo(&pid, &host, &program));
            QCOMPARE(pid, QCoreApplication::applicationPid());
        }
        QVERIFY(!QFile::exists(path));
    }

    // Something that is not a lock file in its place is never removed: the problem names it
    // and says what to remove.
    void lockPathThatIsNotALockFileIsSaid_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("folder") << "folder" << "is a folder. Remove that folder and start again.";
        QTest::newRow("dangling link") << "dangling" << ", which does not exist. Remove the link and start again.";
        // Each of these would hold the start up or fill its memory if it were read as a lock.
        QTest::newRow("named pipe") << "fifo" << "it is a named pipe (FIFO), not a regular file. Remove it and start again.";
        QTest::newRow("link to /dev/zero") << "zero" << "it is a device, not a regular file. Remove it and start again.";
        QTest::newRow("huge file") << "huge"
                                   << "it holds 1610612736 bytes, more than a lock file can (4096). Remove it and start again.";
    }
    void lockPathThatIsNotALockFileIsSaid()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        const QString path = scratch.filePath(kind + ".lock");
        const QByteArray name = QFile::encodeName(path);
        if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (kind == "zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind == "huge")
            QVERIFY(QFile(path).open(QIODevice::WriteOnly) && ::truncate(name.constData(), 1610612736) == 0); // sparse
        else
            QVERIFY(QFile::link(scratch.filePath("nowhere"), path));
        InstanceLock lock(path);
        QVERIFY(!lock.tryLock());
        QVERIFY2(lock.problem().contains(path) && lock.problem().endsWith(said), qPrintable(lock.problem()));
        QVERIFY(QFileInfo(path).isDir() || QFileInfo(path).isSymLink() || QFileInfo(path).exists()); // left alone
        QFile::remove(path);
    }

    void lockFileThatCannotBeMadeIsSaid()
    {
        InstanceLock lock(scratch.filePath("no-such-folder/halvorix.lock"));
        QVERIFY(!lock.tryLock());
        QVERIFY2(lock.problem().startsWith(QStringLiteral("Halvorix cannot create its lock file ")),
                 qPrintable(lock.problem()));
    }
};

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty(kLockHelperVariable))
        return holdLock(argc, argv);
    if (!qEnvironmentVariableIsEmpty(kFileSizeHelperVariable))
        return writePastTheLimit();
    QCoreApplication app(argc, argv);
    TestProcessSafety test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_process_safety.moc"
