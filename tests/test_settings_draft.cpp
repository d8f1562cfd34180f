// The settings draft against a session on the simulated module: tubes 2-4 following tube 1 in
// common mode, the modes a read gives, undo steps, a discard, and the read-back of a write.
#include "session/ModuleSession.h"
#include "session/WriteRequests.h"
#include "session/SettingsDraft.h"
#include "settings/CellValues.h"
#include "support/SessionHarness.h"

#include <QSignalSpy>
#include <QtTest>

using eeprom::Field;

namespace {

std::array<int, 4> biasAudio(const SettingsDraft &draft)
{
    return {draft.value(Field::BCAP1), draft.value(Field::BCAP2), draft.value(Field::BCAP3), draft.value(Field::BCAP4)};
}

// Sends the image and waits for its programming run and its read-back.
bool writeAndReadBack(SessionHarness &h, const EepromImage &image)
{
    if (h.session().writePath().write(imageWriteBack(image, CounterRule::FromImage, {}, {})).result != WriteOutcome::Started || !h.waitForRunEnd())
        return false;
    for (int i = 0; i < 4; ++i)
        h.session().readBack().tick();
    return h.waitForRunEnd() && h.ends.last().purpose == RunPurpose::ReadBack;
}

} // namespace

class TestSettingsDraft : public QObject
{
    Q_OBJECT
private slots:
    // The factory module's four tubes agree, so a read gives common mode; tubes 2-4 then follow
    // tube 1 and take nothing of their own, until individual mode lets each have its own.
    void tubesFollowTubeOneInCommonMode()
    {
        SessionHarness h;
        SettingsDraft draft(h.session());
        QVERIFY(h.readModule());
        QVERIFY(!draft.bcapIndividual());
        QVERIFY(!draft.bciIndividual());

        draft.setValue(Field::BCAP1, 40);
        draft.setValue(Field::BCAP3, 25); // a follower: ignored
        draft.setTubeType(0, 2);
        draft.setTubeType(2, 5);
        QCOMPARE(biasAudio(draft), (std::array{40, 40, 40, 40}));
        QCOMPARE(draft.input(Restrictions::none()).tubeType, (std::array{2, 2, 2, 2}));
        QVERIFY(draft.differs(Field::BCAP4));

        draft.setBcapIndividual(true);
        draft.setValue(Field::BCAP3, 25);
        draft.setTubeType(2, 5);
        QCOMPARE(biasAudio(draft), (std::array{40, 40, 25, 40}));
        QCOMPARE(draft.input(Restrictions::none()).tubeType, (std::array{2, 2, 5, 2}));
        // Back to common mode, every tube takes tube 1's value and type again.
        draft.setBcapIndividual(false);
        QCOMPARE(biasAudio(draft), (std::array{40, 40, 40, 40}));
        QCOMPARE(draft.input(Restrictions::none()).tubeType, (std::array{2, 2, 2, 2}));
    }

    // A Step makes every change while it lives one step (nested ones included); undoing it puts
    // back only what it changed, so a change the program made since (a name looked up) stays.
    void aStepIsUndoneAndRedoneWhole()
    {
        SessionHarness h;
        SettingsDraft draft(h.session());
        QVERIFY(h.readModule());
        QSignalSpy steps(&draft, &SettingsDraft::stepTaken);
        const SettingsDraft::Snapshot read = draft.snapshot();
        {
            const SettingsDraft::Step profile(draft, {QStringLiteral("profile")});
            draft.setBcapIndividual(true);
            const SettingsDraft::Step inner(draft, {QStringLiteral("typing"), 1, true});
            draft.setValue(Field::BCAP2, 35);
            draft.setTubeType(1, 3);
            draft.setValue(Field::AT, 70);
        }
        QCOMPARE(steps.size(), 1);
        const auto before = steps[0][0].value<SettingsDraft::Snapshot>();
        const auto after = steps[0][1].value<SettingsDraft::Snapshot>();
        QCOMPARE(steps[0][2].value<SettingsDraft::StepInfo>().what, QStringLiteral("profile"));
        QVERIFY(before == read);
        QVERIFY(after == draft.snapshot());

        draft.setAmpName(QStringLiteral("Looked up")); // the program's: no step
        { const SettingsDraft::Step nothing(draft, {QStringLiteral("no change")}); draft.setValue(Field::AT, 70); }
        QCOMPARE(steps.size(), 1);

        draft.step(after, before);
        QVERIFY(!draft.bcapIndividual());
        QCOMPARE(biasAudio(draft), (std::array{30, 30, 30, 30}));
        QCOMPARE(draft.tubeType(1), 0);
        QVERIFY(!draft.hasUnsentEdits());
        QCOMPARE(draft.ampName(), QStringLiteral("Looked up"));
        draft.step(before, after);
        QVERIFY(draft.bcapIndividual());
        QCOMPARE(biasAudio(draft), (std::array{30, 35, 30, 30}));
        QCOMPARE(draft.tubeType(1), 3);
        QCOMPARE(draft.value(Field::AT), 70);
    }

    // A discard goes back to the module as read, and to the tube types of that read: a
    // profile's types do not stay beside the module's values.
    void aDiscardTakesBackValuesAndTubeTypes()
    {
        SessionHarness h;
        SettingsDraft draft(h.session());
        QVERIFY(h.readModule());
        draft.setBcapIndividual(true);
        for (int tube = 0; tube < 4; ++tube)
            draft.setTubeType(tube, 4);
        draft.setValue(Field::BCAP2, 25);
        draft.revert();
        QVERIFY(!draft.hasUnsentEdits());
        QVERIFY(!draft.bcapIndividual());
        QCOMPARE(draft.input(Restrictions::none()).tubeType, (std::array{0, 0, 0, 0}));
    }

    // The read-back of a write begun with edits keeps the edits the module did not take (still
    // unsent), while what it took no longer differs; a write of no edits shows the module.
    void aReadBackKeepsWhatTheModuleDidNotTake()
    {
        SessionHarness h;
        SettingsDraft draft(h.session());
        QVERIFY(h.readModule());
        draft.setValue(Field::BCAP1, 40);
        draft.setValue(Field::AT, 70);
        // The module is sent the bias only.
        const EepromImage read = *h.session().knowledge().lastRead();
        SettingsInput biasOnly = draft.input(Restrictions::none());
        biasOnly.audioThreshold = eeprom::shownValue(read, Field::AT);
        QVERIFY(writeAndReadBack(h, imageForSave(read, biasOnly)));
        QCOMPARE(draft.value(Field::AT), 70);
        QVERIFY(draft.differs(Field::AT));
        QVERIFY(!draft.differs(Field::BCAP1));

        // Without edits, the read-back's image is the draft's: the module was changed elsewhere.
        draft.setValue(Field::AT, eeprom::shownValue(*h.session().knowledge().lastRead(), Field::AT));
        QVERIFY(!draft.hasUnsentEdits());
        SettingsInput faultTime = draft.input(Restrictions::none());
        faultTime.faultTime = 2;
        QVERIFY(writeAndReadBack(h, imageForSave(*h.session().knowledge().lastRead(), faultTime)));
        QCOMPARE(draft.value(Field::FT), 2);
        QVERIFY(!draft.hasUnsentEdits());
    }
};

QTEST_GUILESS_MAIN(TestSettingsDraft)
#include "test_settings_draft.moc"
