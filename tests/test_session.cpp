// The module session on its own, against the simulated programmer, without a window: reads,
// writes and their read-back, counter resets, the restore lookup, the run toggle, holding, and
// every fault the programmer can show against a read and a write.
#include "support/SessionHarness.h"
#include "session/WriteRequests.h"

#include "base/TerminationSignals.h"
#include "eeprom/FieldMap.h"
#include "eeprom/HexWriter.h"
#include "history/HistoryFile.h"
#include "history/HistoryRecord.h"
#include "settings/Validation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

using eeprom::Field;
using programmer::RunVerdict;

namespace {

const QString kNoProgrammerPath = QStringLiteral("/nonexistent");

QString kindName(RunVerdict::Kind kind)
{
    switch (kind) {
    case RunVerdict::CouldNotStart: return QStringLiteral("CouldNotStart");
    case RunVerdict::Programmed: return QStringLiteral("Programmed");
    case RunVerdict::ProgrammingFailed: return QStringLiteral("ProgrammingFailed");
    case RunVerdict::NoDump: return QStringLiteral("NoDump");
    case RunVerdict::Short: return QStringLiteral("Short");
    case RunVerdict::Unreadable: return QStringLiteral("Unreadable");
    case RunVerdict::Dump: return QStringLiteral("Dump");
    }
    return QStringLiteral("?");
}

QString stateName(RunState state)
{
    switch (state) {
    case RunState::Idle: return QStringLiteral("Idle");
    case RunState::Reading: return QStringLiteral("Reading");
    case RunState::Writing: return QStringLiteral("Writing");
    case RunState::WaitingToReadBack: return QStringLiteral("WaitingToReadBack");
    case RunState::ReadingBack: return QStringLiteral("ReadingBack");
    }
    return QStringLiteral("?");
}

QString stateNames(const QList<RunState> &states)
{
    QStringList names;
    for (RunState state : states)
        names.append(stateName(state));
    return names.join(u' ');
}

// A run's end as "Kind" or "Dump accepted" / "Dump rejected".
QString endName(const RunEnd &end)
{
    QString name = kindName(end.verdict.kind);
    if (end.dump == RunEnd::Accepted)
        name += QStringLiteral(" accepted");
    else if (end.dump == RunEnd::Rejected)
        name += QStringLiteral(" rejected");
    return name;
}

// Settings that pass every check, each value different, so a mixed-up cell shows.
SettingsInput validSettings()
{
    SettingsInput input;
    input.bcap = {40, 41, 42, 43};
    input.bci = {20, 21, 22, 23};
    input.fcMin = 12;
    input.fcMax = 150;
    input.faultTime = 3;
    input.audioThreshold = 60;
    input.bcapIndividual = true;
    input.bciIndividual = true;
    input.restrictions = Restrictions::none();
    const ValidationResult checked = validateSettings(input);
    if (!checked.ok())
        qFatal("the test's settings fail a check: %s", qPrintable(checked.message));
    return input;
}

int word(const QByteArray &bytes, int cell) { return quint8(bytes[cell]) * 256 + quint8(bytes[cell + 1]); }

QByteArray cellsOf(const EepromImage &image)
{
    QByteArray bytes;
    for (int cell = 0; cell < 128; ++cell)
        bytes.append(char(image[cell]));
    return bytes;
}

// Ticks the session by hand from a fresh count, without running the event loop in between, so
// the session's own timer adds none.
void tickTimes(ModuleSession &session, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        session.readBack().tick();
}

// --- the fault table

// One fault and what the session makes of a read and of a write with it. A read is described as
// "<verdict>; state <state>; last read <this read|earlier>"; a write as "<verdict>; state
// <state right after>; module <sent|unchanged>; read back <verdict|none>; state <at the end>".
struct FaultCase {
    const char *fault; // a PK2CMD_SIM_FAULT, "" for none, "missing" for no programmer at all
    const char *read;
    const char *readSays;  // how the programmer's line of a read begins, "" when not checked
    const char *write;
    const char *writeSays;
    bool readHangs;  // the read never ends by itself
    bool writeHangs; // the write never ends by itself
};

const FaultCase kFaults[] = {
    {"", "Dump accepted; state Idle; last read this read", "",
     "Programmed; state WaitingToReadBack; module sent; read back Dump accepted; state Idle", "", false, false},
    {"missing", "CouldNotStart; state Idle; last read earlier", "Could not start /nonexistent",
     "CouldNotStart; state Idle; module unchanged; read back none; state Idle", "Could not start /nonexistent", false, false},
    {"no-programmer", "NoDump; state Idle; last read earlier", "No PICkit 2 found.",
     "ProgrammingFailed; state Idle; module unchanged; read back none; state Idle", "No PICkit 2 found.", false, false},
    {"unplugged", "Dump rejected; state Idle; last read earlier", "",
     "ProgrammingFailed; state Idle; module unchanged; read back none; state Idle", "EEData Memory Errors", false, false},
    {"vdd-error", "NoDump; state Idle; last read earlier", "VDD Error detected.",
     "ProgrammingFailed; state Idle; module unchanged; read back none; state Idle", "VDD Error detected.", false, false},
    {"read-error", "NoDump; state Idle; last read earlier", "Read Error",
     "ProgrammingFailed; state Idle; module unchanged; read back none; state Idle", "Read Error", false, false},
    {"verify-failure", "Dump accepted; state Idle; last read this read", "",
     "ProgrammingFailed; state Idle; module unchanged; read back none; state Idle", "EEData Memory Errors", false, false},
    {"short", "Short; state Idle; last read earlier", "",
     "Programmed; state WaitingToReadBack; module sent; read back Short; state Idle", "", false, false},
    {"garbage", "NoDump; state Idle; last read earlier", "the programmer printed something unreadable",
     "ProgrammingFailed; state Idle; module unchanged; read back none; state Idle",
     "the programmer printed something unreadable", false, false},
    {"chunked", "Dump accepted; state Idle; last read this read", "",
     "Programmed; state WaitingToReadBack; module sent; read back Dump accepted; state Idle", "", false, false},
    // Stopped: a read by the run toggle, a write by the twelfth tick. Half a dump is too short.
    {"hang", "Short; state Idle; last read earlier", "",
     "ProgrammingFailed; state Idle; module unchanged; read back none; state Idle", "", true, true},
    {"ignore-term", "Short; state Idle; last read earlier", "",
     "ProgrammingFailed; state Idle; module unchanged; read back none; state Idle", "", true, true},
    // A read is stopped by the output limit: unreadable whatever its first megabyte holds. A
    // write is never cut for its output: what passes the limit is read and discarded, and
    // only the write's time limit ends a programmer that prints without end.
    {"endless", "Unreadable; state Idle; last read earlier", "the programmer printed far more than a dump",
     "ProgrammingFailed; state Idle; module unchanged; read back none; state Idle", "", false, true},
};

// Plays the fault (or points the session at a programmer that does not exist).
void applyFault(const QString &fault)
{
    if (fault == u"missing")
        qputenv("HALVORIX_PK2CMD", kNoProgrammerPath.toUtf8());
    else
        SessionHarness::setFault(fault);
}

} // namespace

class TestSession : public QObject
{
    Q_OBJECT
private slots:
    void readTakesTheFactoryModule();
    void writeProgramsTheModuleAndReadsItBack();
    void resetClearsExactlyTheCounterOnTheModule_data();
    void resetClearsExactlyTheCounterOnTheModule();
    void restoreLooksUpRecordsNewestFirst();
    void aRunInProgressIsStoppedAndNothingStarts_data();
    void aRunInProgressIsStoppedAndNothingStarts();
    void heldOutputAndEndComeInOrderOnceReleased();
    void ticksAreNotCountedWhileHeld();
    void aStopWhileHeldKeepsTheOutputBeforeTheEnd();
    void aReadBackWithoutADumpIsTriedAgainThenGivenUp();
    void aRunThatDoesNotAnswerIsStoppedAtItsLimit_data();
    void aRunThatDoesNotAnswerIsStoppedAtItsLimit();
    void aSignalBeforeTheProgrammerStartsAbandonsTheWrite_data();
    void aSignalBeforeTheProgrammerStartsAbandonsTheWrite();
    void faultAgainstReadAndWrite_data();
    void faultAgainstReadAndWrite();
};

void TestSession::readTakesTheFactoryModule()
{
    SessionHarness h;
    ModuleSession &s = h.session();
    QVERIFY(!s.knowledge().lastRead());
    s.runs().read();
    QCOMPARE(s.runs().state(), RunState::Reading);
    QVERIFY(h.waitForRunEnd());
    QCOMPARE(h.ends.size(), 1);
    QCOMPARE(endName(h.ends[0]), QStringLiteral("Dump accepted"));
    QCOMPARE(h.ends[0].purpose, RunPurpose::Read);
    QVERIFY(h.ends[0].anotherModule); // the first module this session sees
    QCOMPARE(h.imagesRead, 1);
    QCOMPARE(h.events.filter(QRegularExpression("^(image|end)$")), (QStringList{"image", "end"}));
    QCOMPARE(stateNames(h.states), QStringLiteral("Reading Idle"));
    QCOMPARE(h.starts, (QList<QStringList>{{QStringLiteral(HALVORIX_SIM_PATH), "/PPIC16F883", "-GE0-7F"}}));
    QCOMPARE(s.runs().output(), QString::fromUtf8(SessionHarness::simulatorOutput({"/PPIC16F883", "-GE0-7F"})));

    QVERIFY(s.knowledge().lastRead());
    QCOMPARE(cellsOf(*s.knowledge().lastRead()), h.moduleBytes());
    QVERIFY(*s.knowledge().lastRead() == s.knowledge().image());
    // The factory module as the simulator describes it, in shown units.
    const std::pair<Field, int> shown[] = {
        {Field::Serial, 12345}, {Field::Version, 3},  {Field::BCAP1, 30}, {Field::BCAP4, 30},
        {Field::BCI1, 25},      {Field::BCI4, 25},    {Field::FCMin, 10}, {Field::FCMax, 100},
        {Field::FT, 1},         {Field::AT, 50},      {Field::TSH, 1234}, {Field::DWA, 666},
        {Field::T1, 1},         {Field::T2, 0},       {Field::T3, 2},     {Field::T4, 0},
    };
    for (const auto &[field, value] : shown)
        QCOMPARE(eeprom::shownValue(*s.knowledge().lastRead(), field), value);
    // The same module again is not another module.
    QVERIFY(h.readModule());
    QVERIFY(!h.ends[1].anotherModule);
    // A read leaves the files alone.
    QVERIFY(!QFile::exists(h.homeFile("halvorix.hex")));
    QCOMPARE(h.historyFile(), QByteArray(kDefaultRecord));
}

// Ctrl-C, SIGTERM or SIGHUP after the read, before the programmer is started (the main loop
// has not even seen it yet): the write is abandoned, nothing written or sent.
void TestSession::aSignalBeforeTheProgrammerStartsAbandonsTheWrite_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestSession::aSignalBeforeTheProgrammerStartsAbandonsTheWrite()
{
    QFETCH(int, signal);
    SessionHarness h;
    ModuleSession &s = h.session();
    QVERIFY(h.readModule());
    const QByteArray module = h.moduleBytes();
    const QByteArray history = h.historyFile();
    const QByteArray hex = h.hexFile();
    const qsizetype calls = h.programmerCalls().size();
    {
        TerminationSignals handlers;
        QCOMPARE(::raise(signal), 0);
        const WriteOutcome outcome = s.writePath().write(settingsWrite(validSettings(), {QStringLiteral("Bench amp"), QString()}));
        QCOMPARE(outcome.result, WriteOutcome::Abandoned);
        QCOMPARE(outcome.signal, signal);
        QVERIFY(!s.runs().isRunning());
    }
    QCOMPARE(h.programmerCalls().size(), calls);
    QCOMPARE(h.moduleBytes(), module);
    QCOMPARE(h.historyFile(), history);
    QCOMPARE(h.hexFile(), hex);
    // Once the handlers are gone (another start), a write goes ahead again.
    QCOMPARE(s.writePath().write(settingsWrite(validSettings(), {})).result, WriteOutcome::Started);
    QVERIFY(h.waitForRunEnd());
}

void TestSession::writeProgramsTheModuleAndReadsItBack()
{
    SessionHarness h;
    ModuleSession &s = h.session();
    QVERIFY(h.readModule());
    h.states.clear();
    h.ends.clear();
    h.imagesRead = 0;

    const WriteOutcome outcome = s.writePath().write(settingsWrite(validSettings(), {QStringLiteral("Bench amp"), QStringLiteral("new tubes")}));
    QCOMPARE(outcome.result, WriteOutcome::Started);
    QVERIFY(outcome.record.ok());
    QCOMPARE(s.runs().state(), RunState::Writing);
    QVERIFY(s.knowledge().lastSent());
    const EepromImage sent = *s.knowledge().lastSent();
    QVERIFY(sent == s.knowledge().image());

    // The image sent: the settings and both bias mirrors, everything else as read.
    const QByteArray read = cellsOf(*s.knowledge().lastRead());
    const QByteArray sentCells = cellsOf(sent);
    for (int tube = 0; tube < 4; ++tube) {
        for (const int base : {0x00, 0x40, 0x50}) {
            QCOMPARE(word(sentCells, base + 2 * tube), (40 + tube) * 4);
            QCOMPARE(word(sentCells, base + 8 + 2 * tube), (20 + tube) * 4);
        }
    }
    QCOMPARE(word(sentCells, 0x10), 600); // fault current maximum
    QCOMPARE(word(sentCells, 0x12), 48);  // fault current minimum
    QCOMPARE(word(sentCells, 0x14), 6);   // fault time
    QCOMPARE(quint8(sentCells[0x1E]), 120);
    QCOMPARE(sentCells.mid(0x16, 0x1E - 0x16), read.mid(0x16, 0x1E - 0x16)); // version, serial
    QCOMPARE(sentCells.mid(0x1F, 0x40 - 0x1F), read.mid(0x1F, 0x40 - 0x1F)); // hours
    QCOMPARE(sentCells.mid(0x60), read.mid(0x60));                           // counters

    // The files: the hex file of the image sent, its record on top of the history.
    QCOMPARE(h.hexFile(), eeprom::hexText(sent).toUtf8());
    QCOMPARE(h.historyFile(), outcome.recordLine.toUtf8() + kDefaultRecord);
    QCOMPARE(h.records, QStringList{outcome.recordLine});
    const QStringList record = h.topRecord().split(u'|');
    QCOMPARE(record.size(), kRecordFieldCount);
    QVERIFY(record[FieldTime].endsWith(QStringLiteral(" +0000")));
    QCOMPARE(record.mid(FieldSerial, 4), (QStringList{"12345", "3", "Bench amp", "new tubes"}));
    QCOMPARE(record.mid(FieldBiasAudio1), (QStringList{"40", "41", "42", "43", "20", "21", "22", "23", "12", "150", "3",
                                                       "60", "1234", "666", "568", "1", "0", "2", "0"}));

    // The programming run, then the read-back on the session's own timer.
    QVERIFY(h.waitForRunEnd());
    QCOMPARE(endName(h.ends[0]), QStringLiteral("Programmed"));
    QCOMPARE(h.ends[0].purpose, RunPurpose::Write);
    QCOMPARE(h.starts.last(), (QStringList{QStringLiteral(HALVORIX_SIM_PATH), "/PPIC16F883", "-ME",
                                           QStringLiteral("-F") + h.homeFile("halvorix.hex")}));
    QCOMPARE(h.moduleBytes(), sentCells);
    QVERIFY(SessionHarness::waitUntil([&] { return h.ends.size() == 2; }, 30000));
    QCOMPARE(endName(h.ends[1]), QStringLiteral("Dump accepted"));
    QCOMPARE(h.ends[1].purpose, RunPurpose::ReadBack);
    QCOMPARE(stateNames(h.states), QStringLiteral("Writing WaitingToReadBack ReadingBack Idle"));
    QCOMPARE(h.starts.last(), (QStringList{QStringLiteral(HALVORIX_SIM_PATH), "/PPIC16F883", "-GE0-7F"}));
    QCOMPARE(h.imagesRead, 1);
    QCOMPARE(cellsOf(*s.knowledge().lastRead()), sentCells);
    QCOMPARE(s.readBack().countedTicks(), 0);
}

void TestSession::resetClearsExactlyTheCounterOnTheModule_data()
{
    QTest::addColumn<int>("counter");
    for (const eeprom::CounterSpec &row : eeprom::counterMap)
        QTest::newRow(eeprom::fieldSpec(row.field).name) << int(row.id);
}

void TestSession::resetClearsExactlyTheCounterOnTheModule()
{
    QFETCH(int, counter);
    const auto id = eeprom::Counter(counter);
    const eeprom::FieldSpec &cells = eeprom::fieldSpec(eeprom::counterSpec(id).field);
    SessionHarness h;
    ModuleSession &s = h.session();
    QByteArray module = h.moduleBytes();
    module[0x6B] = 7; // every counter nonzero, so clearing one shows
    module[0x6D] = 9;
    h.setModuleBytes(module);
    QVERIFY(h.readModule());

    const WriteOutcome outcome = s.writePath().write(counterReset(id, {QStringLiteral("amp"), QStringLiteral("reset")}));
    QCOMPARE(outcome.result, WriteOutcome::Started);
    QVERIFY(h.waitForRunEnd());
    QCOMPARE(endName(h.ends.last()), QStringLiteral("Programmed"));
    QVERIFY(eeprom::rawValue(imageOf(module), cells.id) != 0);
    QByteArray expected = module;
    for (int i = 0; i < cells.width; ++i)
        expected[cells.cell + i] = 0;
    QCOMPARE(h.moduleBytes(), expected);
    QCOMPARE(h.hexFile(), eeprom::hexText(*s.knowledge().lastSent()).toUtf8());

    s.readBack().restartCount();
    tickTimes(s, 4);
    QCOMPARE(s.runs().state(), RunState::ReadingBack);
    QVERIFY(h.waitForRunEnd());
    QCOMPARE(endName(h.ends.last()), QStringLiteral("Dump accepted"));
    QCOMPARE(eeprom::shownValue(*s.knowledge().lastRead(), cells.id), 0);
}

void TestSession::restoreLooksUpRecordsNewestFirst()
{
    SessionHarness h;
    ModuleSession &s = h.session();
    QVERIFY(h.readModule());
    s.writePath().write(settingsWrite(validSettings(), {QStringLiteral("amp"), QStringLiteral("first")}));
    QVERIFY(h.waitForRunEnd());
    // The first was not read back yet: the second reads the module first.
    QSignalSpy begun(&s.writePath(), &WritePath::writeBegun);
    QCOMPARE(s.writePath().write(settingsWrite(validSettings(), {QStringLiteral("amp"), QStringLiteral("second")})).result,
             WriteOutcome::ReadingFirst);
    QVERIFY(begun.wait(20000));
    const WriteOutcome second = begun.first().first().value<WriteOutcome>();
    QCOMPARE(second.result, WriteOutcome::Started);
    QVERIFY(h.waitForRunEnd());

    QCOMPARE(s.history().recordFields(0).value_or(QStringList()), second.recordLine.chopped(1).split(u'|'));
    QCOMPARE(s.history().recordFields(1).value_or(QStringList()).value(FieldNotes), QStringLiteral("first"));
    QCOMPARE(s.history().recordFields(2).value_or(QStringList()), QString::fromLatin1(kDefaultRecord).chopped(1).split(u'|'));
    QVERIFY(!s.history().recordFields(3));
    QVERIFY(!s.history().recordFields(-1));
    // The lookup reads the session's history file as it is now.
    QVERIFY(QFile::resize(h.homeFile("halvorix.txt"), 0));
    QVERIFY(!s.history().recordFields(0));
}

void TestSession::aRunInProgressIsStoppedAndNothingStarts_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("read") << QStringLiteral("read");
    QTest::newRow("read counters") << QStringLiteral("counters");
    QTest::newRow("write") << QStringLiteral("write");
}

void TestSession::aRunInProgressIsStoppedAndNothingStarts()
{
    QFETCH(QString, action);
    SessionHarness h;
    ModuleSession &s = h.session();
    QVERIFY(h.readModule());
    const QByteArray module = h.moduleBytes();
    SessionHarness::setFault(QStringLiteral("hang"));
    s.runs().read();
    QVERIFY(SessionHarness::waitUntil([&] { return s.runs().output().contains(QStringLiteral("EEData Memory")); }));
    SessionHarness::setFault({});
    const qsizetype starts = h.starts.size();
    const qsizetype ends = h.ends.size();
    h.states.clear();

    WriteOutcome outcome;
    if (action == u"read")
        s.runs().read();
    else if (action == u"counters")
        s.runs().runCommand(programmer::Command::ReadCounters);
    else
        outcome = s.writePath().write(settingsWrite(validSettings(), {QStringLiteral("amp"), QStringLiteral("during a run")}));

    // The stopped run's end was reported inside the call, and nothing else was started.
    QCOMPARE(h.ends.size(), ends + 1);
    QCOMPARE(endName(h.ends.last()), QStringLiteral("Short"));
    QCOMPARE(h.starts.size(), starts);
    QVERIFY(!s.runs().isRunning());
    QVERIFY(!SessionHarness::hasChildProcess());
    if (action == u"write") {
        // The files were written before the toggle; nothing was programmed, and the module is
        // to be read back so that what it holds is shown again.
        QCOMPARE(outcome.result, WriteOutcome::RunInProgress);
        QCOMPARE(h.hexFile(), eeprom::hexText(s.knowledge().image()).toUtf8());
        QCOMPARE(h.topRecord().split(u'|').value(FieldNotes), QStringLiteral("during a run"));
        QCOMPARE(stateNames(h.states), QStringLiteral("Idle WaitingToReadBack"));
    } else {
        QCOMPARE(stateNames(h.states), QStringLiteral("Idle"));
    }
    QCOMPARE(h.moduleBytes(), module);
}

void TestSession::heldOutputAndEndComeInOrderOnceReleased()
{
    SessionHarness h;
    ModuleSession &s = h.session();
    bool held = false;
    s.runs().setHoldCheck([&] { return held; });
    // Held from the first piece of output on: the rest of it and the end must wait behind it.
    int pieces = 0;
    QObject::connect(&s.runs(), &SessionRuns::outputAppended, [&] { held = ++pieces == 1; });
    SessionHarness::setFault(QStringLiteral("chunked"));
    s.runs().read();
    QVERIFY(SessionHarness::waitUntil([&] { return !h.chunks.isEmpty(); }));
    QVERIFY(SessionHarness::waitUntil([] { return !SessionHarness::hasChildProcess(); }));
    QTest::qWait(200); // the event loop runs with everything held
    QCOMPARE(h.chunks.size(), 1);
    QCOMPARE(s.runs().output(), h.chunks[0]);
    QVERIFY(h.ends.isEmpty());
    QCOMPARE(s.runs().state(), RunState::Reading);
    QVERIFY(s.runs().isRunning());

    held = false;
    QVERIFY(h.waitForRunEnd());
    SessionHarness::setFault({});
    QCOMPARE(h.ends.size(), 1);
    QCOMPARE(endName(h.ends[0]), QStringLiteral("Dump accepted"));
    QVERIFY(h.chunks.size() > 1);
    QCOMPARE(h.chunks.join(QString()), s.runs().output());
    QCOMPARE(s.runs().output(), QString::fromUtf8(SessionHarness::simulatorOutput({"/PPIC16F883", "-GE0-7F"})));
    // Every piece of output, then the image and the end.
    QStringList expected = QStringList{"state", "start"} + QStringList(h.chunks.size(), QStringLiteral("output"));
    expected += QStringList{"state", "image", "end"};
    QCOMPARE(h.events, expected);
}

void TestSession::ticksAreNotCountedWhileHeld()
{
    SessionHarness h;
    ModuleSession &s = h.session();
    QVERIFY(h.readModule());
    bool held = true;
    s.runs().setHoldCheck([&] { return held; });
    s.writePath().write(settingsWrite(validSettings(), {QStringLiteral("amp"), QStringLiteral("held")}));
    QCOMPARE(s.runs().state(), RunState::Writing);
    QVERIFY(SessionHarness::waitUntil([] { return !SessionHarness::hasChildProcess(); }));
    QTest::qWait(200);
    tickTimes(s, 6); // past the fourth: no read starts behind a held end
    QCOMPARE(s.readBack().countedTicks(), 0);
    QCOMPARE(s.runs().state(), RunState::Writing);
    QCOMPARE(h.ends.size(), 1); // the read before
    QVERIFY(s.runs().output().isEmpty());

    held = false;
    QVERIFY(h.waitForRunEnd());
    QCOMPARE(endName(h.ends.last()), QStringLiteral("Programmed"));
    QVERIFY(s.runs().output().contains(QStringLiteral("Program Succeeded.")));
    QCOMPARE(s.runs().state(), RunState::WaitingToReadBack);
    s.readBack().restartCount();
    s.readBack().tick();
    QCOMPARE(s.readBack().countedTicks(), 1);
}

void TestSession::aStopWhileHeldKeepsTheOutputBeforeTheEnd()
{
    SessionHarness h;
    ModuleSession &s = h.session();
    bool held = true;
    int asked = 0;
    s.runs().setHoldCheck([&] {
        ++asked;
        return held;
    });
    SessionHarness::setFault(QStringLiteral("hang"));
    s.runs().read();
    // The half dump has been printed and is held: the session keeps asking whether it may
    // deliver it (the refresh tick alone asks once a second).
    QVERIFY(SessionHarness::waitUntil([&] { return asked >= 20; }, 15000));
    QVERIFY(h.chunks.isEmpty());
    s.runs().stop();
    SessionHarness::setFault({});
    held = false;
    QVERIFY(SessionHarness::waitUntil([&] { return !h.ends.isEmpty(); }));
    QTest::qWait(200); // anything still held would be delivered now
    // Our own stop takes the held output first: the run is judged with its half dump.
    QCOMPARE(h.events.filter(QRegularExpression("^(output|end)$")).join(u' '), QStringLiteral("output end"));
    QCOMPARE(endName(h.ends[0]), QStringLiteral("Short"));
    QVERIFY(!s.runs().isRunning());
    QCOMPARE(s.runs().state(), RunState::Idle);
}

void TestSession::aReadBackWithoutADumpIsTriedAgainThenGivenUp()
{
    constexpr int kLimitMs = 2000;
    SessionHarness h;
    ModuleSession &s = h.session();
    s.runLimits().readBackMs = kLimitMs;
    QVERIFY(h.readModule());
    s.writePath().write(settingsWrite(validSettings(), {QStringLiteral("amp"), QStringLiteral("no answer")}));
    SessionHarness::setFault(QStringLiteral("no-programmer")); // the write has started: only the reads see it
    QVERIFY(h.waitForRunEnd());
    QCOMPARE(endName(h.ends.last()), QStringLiteral("Programmed"));
    QElapsedTimer sinceWrite;
    sinceWrite.start();

    // The first read-back finds no dump: it is tried again.
    s.readBack().restartCount();
    tickTimes(s, 4);
    QCOMPARE(s.runs().state(), RunState::ReadingBack);
    QVERIFY(h.waitForRunEnd());
    QCOMPARE(endName(h.ends.last()), QStringLiteral("NoDump"));
    QCOMPARE(h.ends.last().purpose, RunPurpose::ReadBack);
    if (sinceWrite.elapsed() >= kLimitMs)
        QSKIP("the machine took longer than the read-back limit for one read");
    QVERIFY(h.ends.last().retrying);
    QVERIFY(!h.ends.last().readBackGaveUp);
    QCOMPARE(s.runs().state(), RunState::WaitingToReadBack);

    // Once the limit has passed, the next one that finds no dump ends the wait.
    while (sinceWrite.elapsed() < kLimitMs + 100)
        QThread::msleep(50); // no event loop: the session's own timer starts nothing meanwhile
    s.readBack().restartCount();
    tickTimes(s, 4);
    QCOMPARE(s.runs().state(), RunState::ReadingBack);
    QVERIFY(h.waitForRunEnd());
    QCOMPARE(endName(h.ends.last()), QStringLiteral("NoDump"));
    QVERIFY(!h.ends.last().retrying);
    QVERIFY(h.ends.last().readBackGaveUp);
    QCOMPARE(s.runs().state(), RunState::Idle);
    const qsizetype starts = h.starts.size();
    tickTimes(s, 8);
    QCOMPARE(h.starts.size(), starts);
}

void TestSession::aRunThatDoesNotAnswerIsStoppedAtItsLimit_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("read") << false << QStringLiteral("Short");
    QTest::newRow("write") << true << QStringLiteral("ProgrammingFailed");
}

void TestSession::aRunThatDoesNotAnswerIsStoppedAtItsLimit()
{
    QFETCH(bool, write);
    QFETCH(QString, verdict);
    SessionHarness h;
    ModuleSession &s = h.session();
    QVERIFY(h.readModule());
    QVERIFY(!h.ends.last().timedOut);
    const QByteArray module = h.moduleBytes();
    s.runLimits().readMs = 300;
    s.runLimits().writeMs = 300;
    SessionHarness::setFault(QStringLiteral("hang"));
    if (write)
        s.writePath().write(settingsWrite(validSettings(), {QStringLiteral("amp"), QStringLiteral("no answer")}));
    else
        s.runs().read();
    QVERIFY(h.waitForRunEnd());
    SessionHarness::setFault({});
    QVERIFY(h.ends.last().timedOut);
    QCOMPARE(endName(h.ends.last()), verdict);
    QCOMPARE(s.runs().state(), RunState::Idle);
    QVERIFY(!s.runs().isRunning());
    QVERIFY(!SessionHarness::hasChildProcess());
    QCOMPARE(h.moduleBytes(), module);
    // A write stopped at its limit is never read back.
    const qsizetype starts = h.starts.size();
    tickTimes(s, 8);
    QCOMPARE(h.starts.size(), starts);
}

void TestSession::faultAgainstReadAndWrite_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("hangs");
    for (const FaultCase &row : kFaults) {
        const QString fault = QString::fromLatin1(row.fault);
        const QString name = fault.isEmpty() ? QStringLiteral("healthy") : fault;
        QTest::newRow(qPrintable(name + QStringLiteral(" / read")))
            << fault << false << QString::fromLatin1(row.read) << QString::fromLatin1(row.readSays) << row.readHangs;
        QTest::newRow(qPrintable(name + QStringLiteral(" / write")))
            << fault << true << QString::fromLatin1(row.write) << QString::fromLatin1(row.writeSays) << row.writeHangs;
    }
}

void TestSession::faultAgainstReadAndWrite()
{
    QFETCH(QString, fault);
    QFETCH(bool, write);
    QFETCH(QString, expected);
    QFETCH(QString, says);
    QFETCH(bool, hangs);

    SessionHarness h;
    ModuleSession &s = h.session();
    QVERIFY(h.readModule());
    const EepromImage earlier = *s.knowledge().lastRead();
    QByteArray module = h.moduleBytes();
    if (!write) {
        module[0x1C] = char(module[0x1C] + 1); // another serial number: a new read shows it
        h.setModuleBytes(module);
    }
    const QByteArray hexBefore = h.hexFile();
    const QByteArray historyBefore = h.historyFile();
    const qsizetype endsBefore = h.ends.size();

    applyFault(fault);
    s.runLimits().writeMs = 2000;
    WriteOutcome outcome;
    if (write)
        outcome = s.writePath().write(settingsWrite(validSettings(), {QStringLiteral("amp"), QStringLiteral("fault")}));
    else
        s.runs().read();

    if (hangs) {
        QVERIFY(SessionHarness::waitUntil([&] { return !s.runs().output().isEmpty(); }));
        QVERIFY(s.runs().isRunning());
        if (write) {
            // Neither the ticks nor the run toggle cut a programming run; its time limit does.
            int continued = 0;
            QObject::connect(&s.runs(), &SessionRuns::writeContinues, &s, [&continued] { ++continued; });
            s.readBack().restartCount();
            for (int tick = 1; tick <= 15; ++tick) {
                s.readBack().tick();
                QVERIFY(s.runs().isRunning());
            }
            s.runs().read();
            QVERIFY(s.runs().isRunning());
            QCOMPARE(continued, 1);
            QVERIFY(SessionHarness::waitUntil([&] { return !s.runs().isRunning(); }, 20000));
        } else {
            s.runs().read(); // the run toggle
        }
        QVERIFY(!s.runs().isRunning());
    }
    QVERIFY(SessionHarness::waitUntil([&] { return h.ends.size() > endsBefore; }, 30000));
    QCOMPARE(h.ends.size(), endsBefore + 1);
    const RunEnd end = h.ends.last();
    // A hanging read is stopped by the toggle long before its limit; a hanging write only by its limit.
    QCOMPARE(end.timedOut, hangs && write);
    QStringList actual{endName(end), QStringLiteral("state ") + stateName(s.runs().state())};

    if (write) {
        QCOMPARE(end.purpose, RunPurpose::Write);
        actual.append(QStringLiteral("module ") + (h.moduleBytes() == cellsOf(*s.knowledge().lastSent()) ? "sent"
                                                   : h.moduleBytes() == module                ? "unchanged"
                                                                                              : "something else"));
        QString readBack = QStringLiteral("none");
        if (end.verdict.kind == RunVerdict::Programmed) {
            s.readBack().restartCount();
            tickTimes(s, 3);
            QCOMPARE(s.runs().state(), RunState::WaitingToReadBack);
            QVERIFY(!s.runs().isRunning());
            s.readBack().tick(); // the fourth
            QCOMPARE(s.runs().state(), RunState::ReadingBack);
            QVERIFY(h.waitForRunEnd(30000));
            QCOMPARE(h.ends.last().purpose, RunPurpose::ReadBack);
            readBack = endName(h.ends.last());
        }
        actual.append(QStringLiteral("read back ") + readBack);
        actual.append(QStringLiteral("state ") + stateName(s.runs().state()));
        // Nothing more is read on its own.
        const qsizetype starts = h.starts.size();
        tickTimes(s, 8);
        QCOMPARE(h.starts.size(), starts);
        QCOMPARE(s.runs().state(), RunState::Idle);
        // The hex file and the record were written before the programming run, whatever it did.
        QCOMPARE(h.hexFile(), eeprom::hexText(*s.knowledge().lastSent()).toUtf8());
        QCOMPARE(h.historyFile(), outcome.recordLine.toUtf8() + historyBefore);
    } else {
        QCOMPARE(end.purpose, RunPurpose::Read);
        QVERIFY(s.knowledge().lastRead());
        actual.append(QStringLiteral("last read ") + (cellsOf(*s.knowledge().lastRead()) == module ? "this read"
                                                      : *s.knowledge().lastRead() == earlier        ? "earlier"
                                                                                        : "something else"));
        QCOMPARE(h.moduleBytes(), module);
        QCOMPARE(h.hexFile(), hexBefore);
        QCOMPARE(h.historyFile(), historyBefore);
    }
    qputenv("HALVORIX_PK2CMD", HALVORIX_SIM_PATH);
    SessionHarness::setFault({});

    QCOMPARE(actual.join(QStringLiteral("; ")), expected);
    if (!says.isEmpty())
        QVERIFY2(end.verdict.programmerLine.startsWith(says), qPrintable(end.verdict.programmerLine));
    QVERIFY(!SessionHarness::hasChildProcess());
}

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
