// The process runner: chunks in order, one end report, stopping, launch failures, decoding.
#include "base/BuildOptions.h"
#include "base/SystemLog.h"
#include "programmer/TaskWrapper.h"
#include "support/AppHarness.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Recorder : TaskController
{
    QStringList events; // "started", "out:<text>", "finished"
    QString output;
    int finished = 0;
    void processStarted() override { events << "started"; }
    void appendOutput(const QString &text) override
    {
        events << "out";
        output += text;
    }
    void processFinished() override
    {
        events << "finished";
        ++finished;
    }
};

QString fixture(const char *name)
{
    QFile file(QStringLiteral(HALVORIX_FIXTURES_DIR "/pk2cmd/") + name);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TaskWrapperTest : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch;
    QStringList simRead{HALVORIX_SIM_PATH, "/PPIC16F883", "-GE0-7F"};

private slots:
    void init()
    {
        qputenv("PK2CMD_SIM_STATE", scratch.filePath("module.hex").toUtf8());
        qunsetenv("PK2CMD_SIM_LOG");
        AppHarness::setFault({});
    }

    void childThatPrintsNothing()
    {
        Recorder r;
        TaskWrapper task({"/bin/true"}, &r);
        task.startProcess();
        QVERIFY(AppHarness::waitUntil([&] { return r.finished > 0; }));
        QCOMPARE(r.events, (QStringList{"started", "finished"}));
    }

    void chunksArriveInOrderAndWhole()
    {
        AppHarness::setFault("chunked");
        Recorder r;
        TaskWrapper task(simRead, &r);
        task.startProcess();
        QVERIFY(AppHarness::waitUntil([&] { return r.finished > 0; }));
        QVERIFY(r.events.count("out") > 1);
        QCOMPARE(r.events.first(), QStringLiteral("started"));
        QCOMPARE(r.events.last(), QStringLiteral("finished"));
        QCOMPARE(r.output, fixture("read-full.txt"));
    }

    void stopDeliversOutputSoFarThenFinishesOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("ends when asked") << "hang";
        QTest::newRow("ignores the request") << "ignore-term";
    }
    void stopDeliversOutputSoFarThenFinishesOnce()
    {
        QFETCH(QString, fault);
        AppHarness::setFault(fault);
        Recorder r;
        TaskWrapper task(simRead, &r);
        task.startProcess();
        QVERIFY(AppHarness::waitUntil([&] { return r.output.contains("EEData Memory"); }));
        QElapsedTimer clock;
        clock.start();
        task.stopProcess();
        QVERIFY(clock.elapsed() < 3 * TaskWrapper::kTerminateGraceMs);
        QCOMPARE(r.finished, 1);
        QVERIFY(fixture("read-full.txt").startsWith(r.output));
        task.stopProcess(); // a second stop, and the destruction, report nothing more
        QCOMPARE(r.events.count("finished"), 1);
    }

    void missingProgramIsReportedAsOutputThenFinished()
    {
        Recorder r;
        TaskWrapper task({"/nonexistent/pk2cmd", "/PPIC16F883", "-GE0-7F"}, &r);
        task.startProcess();
        QVERIFY(AppHarness::waitUntil([&] { return r.finished > 0; }));
        QVERIFY2(r.output.startsWith("Could not start /nonexistent/pk2cmd: "), qPrintable(r.output));
        QCOMPARE(r.finished, 1);
    }

    void characterSplitAcrossChunksArrivesWhole()
    {
        Recorder r;
        // Test-only helper child: writes the two bytes of "é" with a pause between them, then a stray byte.
        TaskWrapper task({"/bin/sh", "-c", "printf '\\303'; sleep 0.3; printf '\\251 \\377'"}, &r);
        task.startProcess();
        QVERIFY(AppHarness::waitUntil([&] { return r.finished > 0; }));
        QCOMPARE(r.output, QString::fromUtf8("\xc3\xa9 ") + QChar(0xFFFD));
    }

    void outputEndingInsideACharacterShowsIt()
    {
        Recorder r;
        TaskWrapper task({"/bin/sh", "-c", "printf 'ok \\342\\202'"}, &r); // the first two bytes of "€"
        task.startProcess();
        QVERIFY(AppHarness::waitUntil([&] { return r.finished > 0; }));
        QCOMPARE(r.output, QStringLiteral("ok ") + QChar(0xFFFD));
    }

    void tracesAtTaskDebugThree()
    {
        QStringList lines;
        setSystemLogSink([&](const QString &line) { lines << line; });
        task_debug = 3;
        {
            Recorder r;
            TaskWrapper task({"/bin/echo", "only-one"}, &r);
            task.startProcess();
            QVERIFY(AppHarness::waitUntil([&] { return r.finished > 0; }));
        }
        task_debug = 0;
        setSystemLogSink({});
        QCOMPARE(lines.value(0), QStringLiteral("TaskWrapper(1): In startProcess /bin/echo only-one\n"));
        QCOMPARE(lines.count("TaskWrapper(1): In stopProcess \n"), 2); // end of output, then destruction
    }
};

QTEST_MAIN(TaskWrapperTest)
#include "test_task_wrapper.moc"
