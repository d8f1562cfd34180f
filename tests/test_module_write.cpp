// One write from its checks to its read-back, as the window and the command-line tool both run
// it: each road (Save, a reset, a backup written back, the amplifier name) ends in one result,
// reported once, and a write that goes nowhere runs no programmer.
#include "eeprom/FieldMap.h"
#include "session/ModuleWrite.h"
#include "session/TubeTypeLog.h"
#include "session/WriteRequests.h"
#include "settings/NamedValues.h"
#include "support/SessionHarness.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

SettingsInput settingsOf(const EepromImage &module, int bcap1)
{
    SettingsInput input = named::settingsFromImage(module, Restrictions::none());
    input.bcapIndividual = true;
    input.bcap[0] = bcap1;
    return input;
}

// Waits for the write's result, ticking the read-back along.
std::optional<WriteResult> waitForResult(ModuleSession &s, ModuleWrite &write)
{
    SessionHarness::waitUntil(
        [&] {
            if (s.runs().state() == RunState::WaitingToReadBack)
                s.readBack().tick();
            return write.result().has_value();
        },
        30000);
    return write.result();
}

// Runs the write to its result.
std::optional<WriteResult> runToEnd(ModuleSession &s, ModuleWrite &write)
{
    write.start();
    return waitForResult(s, write);
}

bool programmed(const SessionHarness &h)
{
    for (const QStringList &call : h.programmerCalls())
        if (call.contains(QStringLiteral("-ME")))
            return true;
    return false;
}

} // namespace

class TestModuleWrite : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SessionHarness::setFault({}); }

    void eachRoadEndsInOneResult_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("confirm"); // -1: no question, 0: says no, 1: says yes
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("programs");
        QTest::newRow("save") << "save" << "" << -1 << int(WriteResult::Verified) << true;
        QTest::newRow("save, programmer fails") << "save" << "verify-failure" << -1 << int(WriteResult::ProgrammingFailed) << true;
        QTest::newRow("reset, module miswrites") << "reset" << "miswrite" << -1 << int(WriteResult::VerifyFailed) << true;
        QTest::newRow("amplifier name") << "name" << "" << -1 << int(WriteResult::Verified) << true;
        QTest::newRow("backup, confirmed") << "backup" << "" << 1 << int(WriteResult::Verified) << true;
        QTest::newRow("backup, not confirmed") << "backup" << "" << 0 << int(WriteResult::Cancelled) << false;
        QTest::newRow("backup refused, never asked") << "bad backup" << "" << 1 << int(WriteResult::NotSent) << false;
        QTest::newRow("save refused") << "bad save" << "" << -1 << int(WriteResult::NotSent) << false;
    }
    void eachRoadEndsInOneResult()
    {
        QFETCH(QString, road);
        QFETCH(QString, fault);
        QFETCH(int, confirm);
        QFETCH(int, kind);
        QFETCH(bool, programs);
        SessionHarness h;
        ModuleSession &s = h.session();
        QVERIFY(h.readModule());
        const EepromImage module = s.knowledge().image();
        const RecordText text{QStringLiteral("Bench amp"), road};
        WriteRequest request;
        if (road == u"save" || road == u"bad save")
            request = settingsWrite(settingsOf(module, road == u"save" ? 35 : 4000), text);
        else if (road == u"reset")
            request = counterReset(eeprom::Counter::T1, text);
        else if (road == u"name")
            request = moduleAsItIs(text);
        else {
            EepromImage backup = module;
            eeprom::storeSettings(backup, storedSettings(settingsOf(module, road == u"backup" ? 35 : 4000)));
            request = imageWriteBack(backup, CounterRule::KeepModule, text, {});
        }
        int asked = 0;
        WriteQuestions questions;
        if (confirm >= 0)
            questions.confirm = [&](const PreparedWrite &prepared) {
                ++asked;
                return prepared.verdict.ok() && confirm == 1;
            };
        SessionHarness::setFault(fault);
        ModuleWrite write(s, request, questions);
        QSignalSpy finished(&write, &ModuleWrite::finished);
        QSignalSpy sent(&write, &ModuleWrite::sent);
        const std::optional<WriteResult> result = runToEnd(s, write);
        QVERIFY(result);
        QCOMPARE(int(result->kind), kind);
        QCOMPARE(programmed(h), programs);
        QCOMPARE(asked, confirm >= 0 && road != u"bad backup" ? 1 : 0);
        // Reported once, and nothing more after it.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QVERIFY(sent.count() <= 1);
        QCOMPARE(result->nothingSent(), !programs);
        if (kind == WriteResult::NotSent)
            QCOMPARE(result->sent.result, WriteOutcome::Refused);
        if (programs)
            QVERIFY(result->check && result->check->result != WriteCheck::Pending);
    }

    // After a write the read-back never confirmed, the next write reads the module first and
    // still ends in one result; a probe that fails sends nothing.
    void aWriteAfterAnUnconfirmedOneReadsFirst()
    {
        SessionHarness h;
        ModuleSession &s = h.session();
        QVERIFY(h.readModule());
        ModuleWrite first(s, counterReset(eeprom::Counter::T1, {}));
        first.start();
        QVERIFY(SessionHarness::waitUntil([&] { return s.runs().state() == RunState::WaitingToReadBack; }));
        s.readBack().stopWaiting(); // Stop while the read-back is awaited
        QVERIFY(first.result());
        QCOMPARE(first.result()->kind, WriteResult::NotVerified);

        // A Save: its change goes over what the module was read to hold, and its tube types are kept.
        ModuleWrite second(s, settingsWrite(settingsOf(s.knowledge().image(), 35), {}));
        QSignalSpy readingFirst(&second, &ModuleWrite::readingFirst);
        QSignalSpy finished(&second, &ModuleWrite::finished);
        const std::optional<WriteResult> result = runToEnd(s, second);
        QVERIFY(result);
        QCOMPARE(result->kind, WriteResult::Verified);
        QCOMPARE(readingFirst.count(), 1);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(h.moduleBytes().at(0x6A), char(0)); // the first reset stays
        QCOMPARE(eeprom::shownValue(imageOf(h.moduleBytes()), eeprom::Field::BCAP1), 35);
        const int serial = eeprom::shownValue(s.knowledge().image(), eeprom::Field::Serial);
        QVERIFY(tubetypelog::lastOf(tubetypelog::path(s.backupsAndLog().dataFolder()), serial));
        QVERIFY(!result->tubeTypesProblem);

        s.setFiles({h.homeFile(QStringLiteral("missing/halvorix.hex")), s.files().historyFile});
        ModuleWrite third(s, moduleAsItIs({}));
        third.start();
        QVERIFY(third.result());
        QCOMPARE(third.result()->kind, WriteResult::ProbeFailed);
        QVERIFY(!third.result()->probeCause.isEmpty());
    }

    // A write asked for while another is programming (the backups window stays open) touches
    // neither the hex file the programmer reads nor the history, and the first write ends as
    // it would have.
    void aWriteDuringProgrammingTouchesNothing()
    {
        SessionHarness h;
        ModuleSession &s = h.session();
        QVERIFY(h.readModule());
        SessionHarness::setFault(QStringLiteral("slow-write"));
        ModuleWrite first(s, counterReset(eeprom::Counter::T1, {}));
        first.start();
        QVERIFY(s.runs().isProgramming());
        const QByteArray hex = h.hexFile();
        const QByteArray history = h.historyFile();
        QSignalSpy continues(&s.runs(), &SessionRuns::writeContinues);
        ModuleWrite second(s, moduleAsItIs({}));
        second.start();
        QVERIFY(second.result());
        QCOMPARE(second.result()->kind, WriteResult::NotSent);
        QCOMPARE(second.result()->sent.result, WriteOutcome::RunInProgress);
        QCOMPARE(continues.count(), 1);
        QCOMPARE(h.hexFile(), hex);
        QCOMPARE(h.historyFile(), history);
        const std::optional<WriteResult> result = waitForResult(s, first);
        QVERIFY(result);
        QCOMPARE(result->kind, WriteResult::Verified);
        QCOMPARE(h.moduleBytes().at(0x6A), char(0));
    }
};

QTEST_GUILESS_MAIN(TestModuleWrite)
#include "test_module_write.moc"
