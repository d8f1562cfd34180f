// What the session knows the module holds: a write that was never read back (Stop, the
// read-back given up) makes the next write read the module first and apply its change to what
// it read, so the earlier write is never undone by a stale image.
#include "eeprom/FieldMap.h"
#include "session/WriteRequests.h"
#include "support/SessionHarness.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

namespace {

constexpr int kFault1 = 0x6A;
constexpr int kFault2 = 0x6B;
constexpr int kFault3 = 0x6C;
constexpr int kSerialLow = 0x1A; // the serial number's first cell

RecordText resetText(const char *note)
{
    return {QStringLiteral("Bench amp"), QString::fromLatin1(note)};
}

} // namespace

class TestModuleKnowledge : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SessionHarness::setFault({}); }

    void aWriteNotReadBackIsReadBeforeTheNext_data()
    {
        QTest::addColumn<bool>("giveUp");        // the read-back gives up, else the wait is stopped
        QTest::addColumn<bool>("changedMeanwhile"); // the module changes after the write
        QTest::newRow("stopped") << false << false;
        QTest::newRow("read-back gave up") << true << false;
        QTest::newRow("stopped, module changed meanwhile") << false << true;
    }
    void aWriteNotReadBackIsReadBeforeTheNext()
    {
        QFETCH(bool, giveUp);
        QFETCH(bool, changedMeanwhile);
        SessionHarness h;
        ModuleSession &s = h.session();
        QVERIFY(h.readModule());
        QCOMPARE(s.knowledge().holds(), ModuleHolds::AsRead);
        QCOMPARE(h.moduleBytes().at(kFault1), char(1)); // the factory module's fault counters 1, 0, 2, 0
        QCOMPARE(h.moduleBytes().at(kFault3), char(2));

        // Fault counter 1 reset; its read-back never happens.
        QCOMPARE(s.writePath().write(counterReset(eeprom::Counter::T1, resetText("Resetting Fault on Tube 1"))).result, WriteOutcome::Started);
        if (giveUp) {
            SessionHarness::setFault(QStringLiteral("read-error")); // the write has started: only the reads see it
            s.runLimits().readBackMs = 0;
        }
        QVERIFY(h.waitForRunEnd());
        QCOMPARE(h.ends.last().verdict.kind, programmer::RunVerdict::Programmed);
        if (giveUp) {
            s.readBack().restartCount();
            for (int tick = 0; tick < 4; ++tick)
                s.readBack().tick();
            QVERIFY(h.waitForRunEnd());
            QVERIFY(h.ends.last().readBackGaveUp);
            SessionHarness::setFault({});
        } else {
            s.readBack().stopWaiting(); // Stop, or Disconnect, while the window waits to read back
        }
        QCOMPARE(s.knowledge().holds(), ModuleHolds::NotReadBack);
        QCOMPARE(s.backupsAndLog().lastCheck()->result, WriteCheck::NotVerified);
        QVERIFY(s.knowledge().readsBeforeWriting());
        QCOMPARE(h.moduleBytes().at(kFault1), char(0));
        if (changedMeanwhile) {
            QByteArray bytes = h.moduleBytes();
            bytes[kFault2] = char(5);
            h.setModuleBytes(bytes);
        }

        // Fault counter 3 reset: the module is read first, as a step of its own.
        QSignalSpy begun(&s.writePath(), &WritePath::writeBegun);
        QCOMPARE(s.writePath().write(counterReset(eeprom::Counter::T3, resetText("Resetting Fault on Tube 3"))).result,
                 WriteOutcome::ReadingFirst);
        QCOMPARE(s.runs().state(), RunState::Reading);
        QCOMPARE(h.starts.last().mid(1), (QStringList{"/PPIC16F883", "-GE0-7F"}));
        QVERIFY(begun.wait(20000));
        const WriteOutcome sent = begun.first().first().value<WriteOutcome>();
        QCOMPARE(sent.result, WriteOutcome::Started);
        QCOMPARE(sent.readFirst.isEmpty(), !changedMeanwhile);
        if (changedMeanwhile)
            QVERIFY2(sent.readFirst.contains(QStringLiteral("other values than the last write sent")),
                     qPrintable(sent.readFirst));
        QVERIFY(SessionHarness::waitUntil([&] { return s.backupsAndLog().lastCheck()->result != WriteCheck::Pending; }, 30000));
        QCOMPARE(s.backupsAndLog().lastCheck()->result, WriteCheck::Verified);
        QCOMPARE(s.knowledge().holds(), ModuleHolds::Verified);

        // Both resets are on the module; what changed meanwhile stays as the module held it.
        const QByteArray module = h.moduleBytes();
        QCOMPARE(module.at(kFault1), char(0));
        QCOMPARE(module.at(kFault3), char(0));
        QCOMPARE(module.at(kFault2), char(changedMeanwhile ? 5 : 0));
    }

    // A read before writing that finds no module, or that is stopped (Stop, a second request),
    // sends nothing and says why; a stopped one does so even when its dump had come whole.
    void aFailedReadBeforeWritingSendsNothing_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("says");
        QTest::newRow("no module") << false << "Read Error";
        QTest::newRow("stopped") << true << "the read was stopped";
    }
    void aFailedReadBeforeWritingSendsNothing()
    {
        QFETCH(bool, stop);
        QFETCH(QString, says);
        SessionHarness h;
        ModuleSession &s = h.session();
        QVERIFY(h.readModule());
        QCOMPARE(s.writePath().write(counterReset(eeprom::Counter::T1, resetText("Resetting Fault on Tube 1"))).result, WriteOutcome::Started);
        QVERIFY(h.waitForRunEnd());
        s.readBack().stopWaiting();
        const QByteArray module = h.moduleBytes();
        if (stop) {
            // Stopped once its dump has come whole: this programmer waits after printing it.
            const QString waits = h.homeFile(QStringLiteral("waits-after-output"));
            QFile script(waits);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n'" HALVORIX_SIM_PATH "' \"$@\"\nexec sleep 30\n");
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            s.programmerPick().simulator = waits;
        } else {
            SessionHarness::setFault(QStringLiteral("read-error"));
        }
        QSignalSpy begun(&s.writePath(), &WritePath::writeBegun);
        QCOMPARE(s.writePath().write(counterReset(eeprom::Counter::T3, resetText("Resetting Fault on Tube 3"))).result,
                 WriteOutcome::ReadingFirst);
        if (stop) {
            QVERIFY(SessionHarness::waitUntil([&] { return s.runs().output().contains(QStringLiteral("Operation Succeeded")); }));
            s.runs().stop();
            QCOMPARE(h.ends.last().dump, RunEnd::Accepted);
        }
        QVERIFY(begun.wait(20000));
        const WriteOutcome sent = begun.first().first().value<WriteOutcome>();
        QCOMPARE(sent.result, WriteOutcome::ReadFailed);
        QVERIFY2(sent.readFirst.contains(QStringLiteral("could not be read before writing")) && sent.readFirst.contains(says),
                 qPrintable(sent.readFirst));
        QCOMPARE(h.moduleBytes(), module);
        QVERIFY(!s.runs().isRunning());
        const QList<QStringList> calls = h.programmerCalls();
        QCOMPARE(std::count_if(calls.begin(), calls.end(), [](const QStringList &words) { return words.contains("-ME"); }), 1);
        if (!stop)
            QVERIFY(s.knowledge().readsBeforeWriting());
    }

    // Another module on the programmer since the unconfirmed write: nothing meant for the first
    // one is written to it.
    void anotherModuleReadBeforeWritingIsNotWritten()
    {
        SessionHarness h;
        ModuleSession &s = h.session();
        QVERIFY(h.readModule());
        QCOMPARE(s.writePath().write(counterReset(eeprom::Counter::T1, resetText("Resetting Fault on Tube 1"))).result, WriteOutcome::Started);
        QVERIFY(h.waitForRunEnd());
        s.readBack().stopWaiting();
        QByteArray other = h.moduleBytes();
        other[kSerialLow] = char(other.at(kSerialLow) + 1);
        h.setModuleBytes(other);
        QSignalSpy begun(&s.writePath(), &WritePath::writeBegun);
        QCOMPARE(s.writePath().write(counterReset(eeprom::Counter::T3, resetText("Resetting Fault on Tube 3"))).result,
                 WriteOutcome::ReadingFirst);
        QVERIFY(begun.wait(20000));
        const WriteOutcome sent = begun.first().first().value<WriteOutcome>();
        QCOMPARE(sent.result, WriteOutcome::ReadFailed);
        QVERIFY2(sent.readFirst.contains(QStringLiteral("not ")) && sent.readFirst.contains(QStringLiteral("Connect")),
                 qPrintable(sent.readFirst));
        QCOMPARE(h.moduleBytes(), other);
        QVERIFY(!s.runs().isRunning());
    }
};

QTEST_GUILESS_MAIN(TestModuleKnowledge)
#include "test_module_knowledge.moc"
