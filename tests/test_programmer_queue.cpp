// The programmer queue: no two runs of the programmer at once (version queries against reads
// and writes, as the simulator's run log shows them), and the bounds every run has: the output
// cap (a write's output past it read and discarded, never the write cut), the time limit
// ending the run's whole process group, a query printing without end held to a few MB.
#include "programmer/ProgrammerQueue.h"
#include "session/WriteRequests.h"
#include "programmer/VersionQuery.h"
#include "support/SessionHarness.h"
#include "support/ProcessMemory.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>


using programmer::ProgrammerCheck;

namespace {

// The simulator's run log as (pid, start or end) events, oldest first.
struct RunLog {
    QString path;
    RunLog(const SessionHarness &h) : path(h.homeFile(QStringLiteral("sim/runs.log")))
    {
        qputenv("PK2CMD_SIM_RUN_LOG", path.toUtf8());
    }
    ~RunLog() { qunsetenv("PK2CMD_SIM_RUN_LOG"); }
    QStringList lines() const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // The most runs open at once, and the runs' words in the order they started.
    int mostAtOnce(QStringList *started = nullptr) const
    {
        QSet<QString> open;
        int most = 0;
        for (const QString &line : lines()) {
            const QStringList words = line.split(u' ');
            if (words.value(0) == u"start") {
                open.insert(words.value(1));
                if (started)
                    started->append(words.mid(2).join(u' '));
            } else {
                open.remove(words.value(1));
            }
            most = std::max(most, int(open.size()));
        }
        return most;
    }
};

// The module as last read with tube 1's bias with audio 1 mA higher.
EepromImage changedImage(const ModuleSession &s)
{
    EepromImage image = *s.knowledge().lastRead();
    image[0x01] += 4;
    return image;
}

QByteArray cellsOf(const EepromImage &image)
{
    QByteArray bytes;
    for (int cell = 0; cell < 128; ++cell)
        bytes.append(char(image[cell]));
    return bytes;
}

// A program in the scratch home that answers any command line with the shell text given.
QString fakeProgrammer(const SessionHarness &h, const QByteArray &script)
{
    const QString path = h.homeFile(QStringLiteral("fake-pk2cmd"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + script) < 0)
        qFatal("cannot write the fake programmer");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Ended: no such process, or one that has ended and waits for its new parent to reap it.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class TestProgrammerQueue : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SessionHarness::setFault({}); }

    // A version query asked while a read or a write runs waits for it; the write's read-back
    // and the query take turns too.
    void aVersionQueryWaitsForTheModulesRun_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("during a read") << false;
        QTest::newRow("during a write") << true;
    }
    void aVersionQueryWaitsForTheModulesRun()
    {
        QFETCH(bool, write);
        SessionHarness h;
        ModuleSession &s = h.session();
        QVERIFY(h.readModule());
        const RunLog log(h);
        qputenv("PK2CMD_SIM_DELAY_MS", "800");
        if (write)
            QCOMPARE(s.writePath().write(imageWriteBack(changedImage(s), CounterRule::FromImage, {QStringLiteral("amp"), QStringLiteral("q")}, {})).result,
                     WriteOutcome::Started);
        else
            s.runs().read();
        QVERIFY(s.runs().isRunning());
        programmer::VersionQuery query(s.programmerQueue());
        QSignalSpy answered(&query, &programmer::VersionQuery::answered);
        query.start(s.programmerPick().path(), QStringLiteral("x"));
        QVERIFY(answered.wait(20000));
        QVERIFY(answered.first().first().value<ProgrammerCheck>().found());
        if (write)
            QVERIFY(SessionHarness::waitUntil([&] { return s.backupsAndLog().lastCheck()->result != WriteCheck::Pending; }, 30000));
        else
            QVERIFY(SessionHarness::waitUntil([&] { return !s.runs().isRunning(); }));
        qunsetenv("PK2CMD_SIM_DELAY_MS");
        QVERIFY(SessionHarness::waitUntil([&] { return !s.programmerQueue().isBusy(); }));
        QStringList started;
        QCOMPARE(log.mostAtOnce(&started), 1);
        QCOMPARE(started.first(), write ? QStringLiteral("/PPIC16F883 -ME -F") + h.homeFile("halvorix.hex")
                                        : QStringLiteral("/PPIC16F883 -GE0-7F"));
        QVERIFY(started.contains(QStringLiteral("-?V")));
        if (write)
            QCOMPARE(s.backupsAndLog().lastCheck()->result, WriteCheck::Verified);
    }

    // A read asked for while a query runs goes first: the query is ended and asked again after it.
    void aModuleRunGoesBeforeAQueryUnderWay()
    {
        SessionHarness h;
        ModuleSession &s = h.session();
        const RunLog log(h);
        programmer::VersionQuery query(s.programmerQueue());
        QSignalSpy answered(&query, &programmer::VersionQuery::answered);
        // Long enough that only the read can end it, however slow the machine: the query is
        // ended when the read comes, and asked again without the delay.
        qputenv("PK2CMD_SIM_DELAY_MS", "60000");
        query.start(s.programmerPick().path(), QStringLiteral("x"));
        QVERIFY(SessionHarness::waitUntil([&] { return s.programmerQueue().isQuerying() && !log.lines().isEmpty(); }));
        qunsetenv("PK2CMD_SIM_DELAY_MS");
        QVERIFY(h.readModule());
        // Only the query asked again answers, however soon after the read: the one the read
        // ended says nothing (it would answer first, and without a programmer found).
        QVERIFY(!answered.isEmpty() || answered.wait(20000));
        QCOMPARE(answered.size(), 1);
        QVERIFY(answered.first().first().value<ProgrammerCheck>().found());
        QStringList started;
        QCOMPARE(log.mostAtOnce(&started), 1);
        QCOMPARE(started, (QStringList{"-?V", "/PPIC16F883 -GE0-7F", "-?V"}));
        // Nothing but the queue starts the programmer: a programming command handed in as a
        // plain command is refused.
        const qsizetype calls = h.programmerCalls().size();
        QVERIFY(!s.runs().runCommand(programmer::Command::ProgramHexFile));
        QVERIFY(!s.runs().isRunning());
        QCOMPARE(h.programmerCalls().size(), calls);
    }

    // Past the output cap a write's output is read and discarded: the module is written whole,
    // read back and verified, and the log says how much was discarded.
    void aWriteIsNeverCutByItsOutput()
    {
        SessionHarness h;
        ModuleSession &s = h.session();
        QVERIFY(h.readModule());
        QStringList logged;
        connect(&s, &ModuleSession::logMessage, this, [&logged](const QString &line) { logged.append(line); });
        SessionHarness::setFault(QStringLiteral("chatty-write"));
        QCOMPARE(s.writePath().write(imageWriteBack(changedImage(s), CounterRule::FromImage, {QStringLiteral("amp"), QStringLiteral("chatty")}, {})).result,
                 WriteOutcome::Started);
        QVERIFY(h.waitForRunEnd(30000));
        SessionHarness::setFault({});
        QCOMPARE(h.ends.last().purpose, RunPurpose::Write);
        QCOMPARE(h.ends.last().verdict.kind, programmer::RunVerdict::Programmed);
        QVERIFY(SessionHarness::waitUntil([&] { return s.backupsAndLog().lastCheck()->result != WriteCheck::Pending; }, 30000));
        QCOMPARE(s.backupsAndLog().lastCheck()->result, WriteCheck::Verified);
        QCOMPARE(h.moduleBytes(), cellsOf(*s.knowledge().lastSent()));
        const QStringList discarded = logged.filter(QStringLiteral("read and discarded"));
        QCOMPARE(discarded.size(), 1);
        QVERIFY2(discarded.first().contains(QRegularExpression(QStringLiteral("printed \\d{6,} bytes past"))),
                 qPrintable(discarded.first()));
    }

    // A version query that prints without end is stopped at the cap; the program holds a few MB for it.
    void aQueryPrintingWithoutEndIsBounded()
    {
        SessionHarness h;
        ProgrammerQueue queue;
        programmer::VersionQuery query(queue);
        QSignalSpy answered(&query, &programmer::VersionQuery::answered);
        const QString endless = fakeProgrammer(h, "exec yes 'Executable Version:    1.20.00'\n");
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            QSKIP("the peak memory cannot be reset here");
        clear.close();
        const qint64 before = statusKb("VmHWM:");
        query.start(endless, QStringLiteral("x"), 60'000);
        QVERIFY(answered.wait(30000));
        const qint64 grown = statusKb("VmHWM:") - before;
        const ProgrammerCheck check = answered.first().first().value<ProgrammerCheck>();
        QCOMPARE(check.result, ProgrammerCheck::Result::NoAnswer);
        QVERIFY2(check.text.contains(QStringLiteral("printed far more")), qPrintable(check.text));
#if defined(__SANITIZE_ADDRESS__)
        const qint64 allowedKb = 64 * 1024; // the sanitizer keeps freed blocks a while
#else
        const qint64 allowedKb = 16 * 1024;
#endif
        QVERIFY2(grown < allowedKb, qPrintable(QStringLiteral("grew by %1 KB").arg(grown)));
    }

    // A time limit ends what the programmer started too, not only the programmer itself.
    void aTimeLimitEndsTheWholeProcessGroup_data()
    {
        QTest::addColumn<bool>("query");
        QTest::newRow("version query") << true;
        QTest::newRow("read") << false;
    }
    void aTimeLimitEndsTheWholeProcessGroup()
    {
        QFETCH(bool, query);
        SessionHarness h;
        ModuleSession &s = h.session();
        const QString pidFile = h.homeFile(QStringLiteral("helper.pid"));
        const QString programmer =
            fakeProgrammer(h, QStringLiteral("sleep 300 &\necho $! > '%1'\necho started\nwait\n").arg(pidFile).toUtf8());
        qputenv("HALVORIX_PK2CMD", programmer.toUtf8());
        programmer::VersionQuery versions(s.programmerQueue());
        QSignalSpy answered(&versions, &programmer::VersionQuery::answered);
        if (query) {
            versions.start(programmer, QStringLiteral("x"), 500);
            QVERIFY(answered.wait(20000));
            QCOMPARE(answered.first().first().value<ProgrammerCheck>().result, ProgrammerCheck::Result::NoAnswer);
        } else {
            s.runLimits().readMs = 500;
            s.runs().read();
            QVERIFY(h.waitForRunEnd());
            QVERIFY(h.ends.last().timedOut);
        }
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 helper = file.readAll().trimmed().toLongLong();
        QVERIFY(helper > 0);
        QVERIFY(SessionHarness::waitUntil([&] { return processGone(helper); }, 5000));
    }
};

QTEST_GUILESS_MAIN(TestProgrammerQueue)
#include "test_programmer_queue.moc"
