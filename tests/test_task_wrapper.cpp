// The process runner: chunks in order, one end report, stopping, launch failures, decoding.
#include "base/Diagnostics.h"
#include "base/SystemLog.h"
#include "programmer/TaskWrapper.h"
#include "support/SessionHarness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

// Stands in for the controller that a TaskWrapper reports to. The order of calls and the joined
// text are kept apart, so a test can check the sequence without knowing how the output was split.
struct Recorder : TaskController
{
    QStringList events; // "started", "out:<text>", "finished"
    QString output;
    // The waits in the tests poll this counter, and its exact value shows whether the end was
    // reported more than once.
    int finished = 0;
    std::function<void()> onFinished; // runs inside processFinished, as the controller's judging does
    void processStarted() override { events << "started"; }
    void appendOutput(const QString &text) override
    {
        events << "out";
        output += text;
    }
    void processFinished() override
    {
        // The event and the counter are updated before the hook runs, so code in onFinished
        // already sees the run as finished.
        events << "finished";
        ++finished;
        if (onFinished)
            onFinished();
    }
};

QString fixture(const char *name)
{
    // The directory macro has to be a string literal, because it is joined to the subfolder at
    // compile time.
    QFile file(QStringLiteral(HALVORIX_FIXTURES_DIR "/pk2cmd/") + name);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Run as a child process: starts a hanging read through a TaskWrapper, prints the programmer's
// process id once its output has begun, then waits to be killed.
constexpr char kOrphanHelperVariable[] = "HALVORIX_TASK_HELPER_STATE";

// Returns only when the output never begins; it then prints no process id. Otherwise it ends by
// being killed, with the TaskWrapper still alive.
int runOrphanHelper(int argc, char **argv)
{
    // The process runner needs an application object for its events, and main() takes this path
    // before making one of its own.
    QCoreApplication app(argc, argv);
    qputenv("PK2CMD_SIM_STATE", qgetenv(kOrphanHelperVariable));
    qputenv("PK2CMD_SIM_FAULT", "hang");
    Recorder r;
    TaskWrapper task({HALVORIX_SIM_PATH, "/PPIC16F883", "-GE0-7F"}, &r);
    task.startProcess();
    if (!SessionHarness::waitUntil([&] { return r.output.contains("EEData Memory"); }))
        return 1;
    std::printf("%lld\n", static_cast<long long>(task.processId()));
    // Standard output is a pipe here and therefore fully buffered. Without the flush the id would
    // stay in this process and the waiting test would time out.
    std::fflush(stdout);
    // Leaving this function would destroy the TaskWrapper and stop the programmer in the orderly
    // way, which is not the case under test.
    for (;;)
        QThread::sleep(60);
}

// Waits up to timeoutMs for a child of this process to end; its wait status, or -1.
int waitForChild(pid_t pid, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        int status = 0;
        // WNOHANG makes this a poll: 0 means the child still runs, and an error is retried until
        // the time is up. A match also reaps the child, so its status can be collected only once.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        QThread::msleep(10);
    }
    return -1;
}

} // namespace

// Runs real child processes, mostly a simulated programmer steered through environment variables.
// In the tests the Recorder is declared before its TaskWrapper, so it is destroyed later and is
// still there when the destructor stops the task.
class TaskWrapperTest : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch;
    QStringList simRead{HALVORIX_SIM_PATH, "/PPIC16F883", "-GE0-7F"};

private slots:
    // Qt Test calls this before each test function and each data row. Children inherit the
    // environment when they start, so a fault left by one test would otherwise reach the next, and
    // a test must set its own fault before startProcess().
    void init()
    {
        qputenv("PK2CMD_SIM_STATE", scratch.filePath("module.hex").toUtf8());
        qunsetenv("PK2CMD_SIM_LOG");
        SessionHarness::setFault({});
    }

    void childThatPrintsNothing()
    {
        Recorder r;
        TaskWrapper task({"/bin/true"}, &r);
        task.startProcess();
        QVERIFY(SessionHarness::waitUntil([&] { return r.finished > 0; }));
        // Empty output must not produce an appendOutput() call, so there is no "out" between the
        // two events.
        QCOMPARE(r.events, (QStringList{"started", "finished"}));
    }

    void chunksArriveInOrderAndWhole()
    {
        SessionHarness::setFault("chunked");
        Recorder r;
        TaskWrapper task(simRead, &r);
        task.startProcess();
        QVERIFY(SessionHarness::waitUntil([&] { return r.finished > 0; }));
        // Guards the test itself: if everything came in one piece, the comparison with the whole
        // text would say nothing about joining chunks.
        QVERIFY(r.events.count("out") > 1);
        QCOMPARE(r.events.first(), QStringLiteral("started"));
        QCOMPARE(r.events.last(), QStringLiteral("finished"));
        QCOMPARE(r.output, fixture("read-full.txt"));
    }

    void stopDeliversOutputSoFarThenFinishesOnce_data()
    {
        // The two faults cover both ways to stop: a child that ends on request, and one that has
        // to be ended by force after the grace period.
        QTest::addColumn<QString>("fault");
        QTest::newRow("ends when asked") << "hang";
        QTest::newRow("ignores the request") << "ignore-term";
    }
    void stopDeliversOutputSoFarThenFinishesOnce()
    {
        QFETCH(QString, fault);
        SessionHarness::setFault(fault);
        Recorder r;
        TaskWrapper task(simRead, &r);
        task.startProcess();
        // Stopping only after output has begun ensures that the child is running and that there is
        // text to deliver.
        QVERIFY(SessionHarness::waitUntil([&] { return r.output.contains("EEData Memory"); }));
        QElapsedTimer clock;
        clock.start();
        task.stopProcess();
        QVERIFY(clock.elapsed() < 3 * TaskWrapper::kTerminateGraceMs);
        // No event loop runs after stopProcess(), so the end must have been reported before that
        // call returned.
        QCOMPARE(r.finished, 1);
        // The point of the stop varies, so the text received need only be an unbroken beginning of
        // the full read.
        QVERIFY(fixture("read-full.txt").startsWith(r.output));
        task.stopProcess(); // a second stop, and the destruction, report nothing more
        QCOMPARE(r.events.count("finished"), 1);
    }

    void missingProgramIsReportedAsOutputThenFinished()
    {
        Recorder r;
        TaskWrapper task({"/nonexistent/pk2cmd", "/PPIC16F883", "-GE0-7F"}, &r);
        task.startProcess();
        QVERIFY(SessionHarness::waitUntil([&] { return r.finished > 0; }));
        // Only the fixed part is compared, because the reason after the colon comes from the
        // system. A failed launch takes the same route as any output, followed by one normal end.
        QVERIFY2(r.output.startsWith("Could not start /nonexistent/pk2cmd: "), qPrintable(r.output));
        QCOMPARE(r.finished, 1);
    }

    void characterSplitAcrossChunksArrivesWhole()
    {
        Recorder r;
        // Test-only helper child: writes the two bytes of "é" with a pause between them, then a stray byte.
        TaskWrapper task({"/bin/sh", "-c", "printf '\\303'; sleep 0.3; printf '\\251 \\377'"}, &r);
        task.startProcess();
        QVERIFY(SessionHarness::waitUntil([&] { return r.finished > 0; }));
        // The octal bytes are C3, A9, a space and FF. The first two must be held together across
        // the pause to give one character; FF cannot occur in UTF-8 and becomes a single
        // replacement character.
        QCOMPARE(r.output, QString::fromUtf8("\xc3\xa9 ") + QChar(0xFFFD));
    }

    void outputEndingInsideACharacterShowsIt()
    {
        Recorder r;
        TaskWrapper task({"/bin/sh", "-c", "printf 'ok \\342\\202'"}, &r); // the first two bytes of "€"
        task.startProcess();
        QVERIFY(SessionHarness::waitUntil([&] { return r.finished > 0; }));
        // E2 82 waits for a third byte that never comes. At the end of output the incomplete pair
        // must be flushed as one replacement character and not dropped.
        QCOMPARE(r.output, QStringLiteral("ok ") + QChar(0xFFFD));
    }

    // The flag tells "reached the limit" from "went past it": exactly the limit leaves it false,
    // one byte more sets it, and both deliver the same amount.
    void outputIsBoundedAtTheLimit_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<qsizetype>("delivered");
        QTest::addColumn<bool>("overflowed");
        const QString limit = QString::number(TaskWrapper::kOutputLimitBytes);
        const QString overLimit = QString::number(TaskWrapper::kOutputLimitBytes + 1);
        QTest::newRow("endless dump") << simRead << true << TaskWrapper::kOutputLimitBytes << true;
        // Bytes from /dev/zero each decode to one character, so the number of characters received
        // can be compared directly with a limit given in bytes.
        QTest::newRow("exactly the limit, then the end")
            << QStringList{"/usr/bin/head", "-c", limit, "/dev/zero"} << false << TaskWrapper::kOutputLimitBytes << false;
        QTest::newRow("one byte over, then the end")
            << QStringList{"/usr/bin/head", "-c", overLimit, "/dev/zero"} << false << TaskWrapper::kOutputLimitBytes << true;
        QTest::newRow("a module read") << simRead << false << qsizetype(663) << false;
    }
    void outputIsBoundedAtTheLimit()
    {
        QFETCH(QStringList, command);
        QFETCH(bool, endless);
        QFETCH(qsizetype, delivered);
        QFETCH(bool, overflowed);
        SessionHarness::setFault(endless ? "endless" : "");
        Recorder r;
        TaskWrapper task(command, &r);
        bool flagSeenAtFinish = false;
        // Read inside processFinished(), because the flag must already be right when the
        // controller judges the result and not only some time later.
        r.onFinished = [&] { flagSeenAtFinish = task.outputOverflowed(); };
        task.startProcess();
        QVERIFY(SessionHarness::waitUntil([&] { return r.finished > 0; }));
        QCOMPARE(r.output.size(), delivered);
        QCOMPARE(flagSeenAtFinish, overflowed);
        // Once the end has been reported there is no process left, and the id reads 0.
        QCOMPARE(task.processId(), qint64(0));
        if (endless)
            QVERIFY(r.output.startsWith(fixture("read-full.txt").left(200)));
        // qWait() keeps the event loop running, so a late chunk or a second end report would be
        // delivered and caught by the checks below.
        QTest::qWait(100); // nothing arrives after the end
        QCOMPARE(r.output.size(), delivered);
        QCOMPARE(r.events.count("finished"), 1);
        QCOMPARE(r.events.last(), QStringLiteral("finished"));
    }

    void programmerDiesWithTheProgram()
    {
        // Orphans come to this process instead of init, so it can see how the programmer ended.
        QVERIFY(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This variable does two jobs: its presence makes main() take the helper path, and its
        // value is the state file for the simulated programmer.
        env.insert(QString::fromLatin1(kOrphanHelperVariable), scratch.filePath("module.hex"));
        helper.setProcessEnvironment(env);
        // The helper is this same test program, started a second time.
        helper.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(helper.waitForStarted());
        QVERIFY(helper.waitForReadyRead(20000));
        const pid_t programmer = static_cast<pid_t>(helper.readLine().trimmed().toLongLong());
        QVERIFY(programmer > 0);
        // Signal 0 delivers nothing and only asks whether the process exists, which proves that it
        // was alive before the helper is killed.
        QVERIFY(::kill(programmer, 0) == 0);

        helper.kill(); // SIGKILL: no destructor runs, nothing stops the programmer but the kernel
        QVERIFY(helper.waitForFinished(10000));
        const int status = waitForChild(programmer, 5000);
        if (status == -1) {
            ::kill(programmer, SIGKILL);
            // Ends and reaps the survivor so that it does not outlast the test. The result is not
            // stored in status, so the check below still fails.
            waitForChild(programmer, 5000);
        }
        QVERIFY2(status != -1, "the programmer outlived the program that started it");
        // A programmer that had ended by itself would show a normal exit; only death by SIGKILL
        // counts here.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGKILL);
    }

    void tracesAtTaskDebugThree()
    {
        QStringList lines;
        setSystemLogSink([&](const QString &line) { lines << line; });
        // The second number is the task level. The first stays 0, so the general messages remain
        // silent.
        applyDiagnosticLevels({0, 3});
        {
            // The inner block destroys the TaskWrapper while the sink is still installed, which is
            // how the second stopProcess trace gets into the list.
            Recorder r;
            TaskWrapper task({"/bin/echo", "only-one"}, &r);
            task.startProcess();
            QVERIFY(SessionHarness::waitUntil([&] { return r.finished > 0; }));
        }
        applyDiagnosticLevels({});
        // The sink holds a reference to the local list, so it must be removed before this function
        // returns.
        setSystemLogSink({});
        QCOMPARE(lines.value(0), QStringLiteral("TaskWrapper(1): In startProcess /bin/echo only-one\n"));
        QCOMPARE(lines.count("TaskWrapper(1): In stopProcess \n"), 2); // end of output, then destruction
    }
};

// Replaces the usual test macro because the helper role has to be decided first. Without that
// branch the child would run the whole suite again and start helpers of its own.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty(kOrphanHelperVariable))
        return runOrphanHelper(argc, argv);
    QCoreApplication app(argc, argv);
    TaskWrapperTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_task_wrapper.moc"
