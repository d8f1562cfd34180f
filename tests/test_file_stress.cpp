// The hex file and the history file under what a desktop does to them: a folder where the hex
// file should be, a history file that is not UTF-8, a very large one, a full disk while the
// record is added, and a writer killed part-way. The history file always holds the old or the
// new content, never a part, and the module is programmed only when the hex file was written and
// the record added (or the technician chose to write without it).
#include "support/AppHarness.h"

#include "history/HistoryFile.h"
#include "history/HistoryListing.h"
#include "history/HistoryRecord.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QString kHex = QStringLiteral("halvorix.hex");
const QString kHistory = QStringLiteral("halvorix.txt");

// The roads by which the window writes the module.
enum class Road { Save, Reset, AmpName, HistoryRestore, BackupRestore, HexFile };

const QByteArray kRestoredRecord =
    "2020-02-03 04:05:06 +0000|12345|3|Bench amp|old|40|40|40|40|20|20|20|20|12|150|3|60|0|0|0|0|0|0|0\n";

int writeRuns(const AppHarness &h)
{
    int n = 0;
    for (const QStringList &call : h.programmerCalls())
        n += call.contains(QStringLiteral("-ME"));
    return n;
}

// The first two bytes of the module: tube 1's bias with audio, in 0.25 mA steps.
int moduleBias1(const AppHarness &h)
{
    const QByteArray m = h.moduleBytes();
    return m.size() < 2 ? -1 : quint8(m[0]) * 256 + quint8(m[1]);
}

// Started with the unrestricted editor, connected, with one valid edit waiting to be saved.
struct ReadyToSave {
    AppHarness h;
    HalvorixAppDelegate &c = *h.controller;
    ReadyToSave()
    {
        h.controller->setRestrictions(Restrictions::none());
        h.start();
        if (!h.connectModule())
            qFatal("connect failed");
        h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
        h.field("txtNotes").setStringValue(QStringLiteral("stress"));
    }
    void save() { c.device().doSave(h.button("btnSave").widget()); }
    int writeRuns() const { return ::writeRuns(h); }
    int moduleBias1() const { return ::moduleBias1(h); }
};

QByteArray defaultRecords(qsizetype count) { return QByteArray(kDefaultRecord).repeated(count); }

bool endsWithBytes(const QByteArray &whole, const QByteArray &tail)
{
    return whole.size() >= tail.size()
           && std::memcmp(whole.constData() + whole.size() - tail.size(), tail.constData(), tail.size()) == 0;
}

// The files of a folder other than the ones named.
QStringList otherFiles(const QString &folder, const QStringList &known)
{
    QStringList others;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (!known.contains(name))
            others.append(name);
    return others;
}

// Lowers this process's file-size limit (inherited by the programmer it starts) until restore()
// or destruction; writing past it fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { restore(); }
    bool active() const { return m_active; }
    void restore()
    {
        if (m_handler == SIG_ERR)
            return;
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
        m_handler = SIG_ERR;
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_ERR;
    bool m_active = false;
};

// Run as a child process: adds one record at the top of the history file, then exits.
constexpr char kInsertHelperVariable[] = "HALVORIX_STRESS_INSERT_INTO";
const QString kHelperRecord =
    QStringLiteral("2030-06-01 10:00:00 +0000|777|3|Killed|mid write|30|30|30|30|25|25|25|25|10|100|1|50|0|0|0|0|0|0|0\n");

} // namespace

class TestFileStress : public QObject
{
    Q_OBJECT
private slots:
    void folderInPlaceOfTheHexFile();
    void historyThatCannotTakeTheRecordIsAskedAbout_data();
    void historyThatCannotTakeTheRecordIsAskedAbout();
    void hugeHistoryKeepsEveryOldByte();
    void fullDiskKeepsTheOldHistory_data();
    void fullDiskKeepsTheOldHistory();
    void fullDiskForTheHexFileProgramsNothing();
    void killedWriterLeavesOldOrNew();
};

void TestFileStress::folderInPlaceOfTheHexFile()
{
    ReadyToSave t;
    const QByteArray history = t.h.readHomeFile(kHistory);
    const QByteArray module = t.h.moduleBytes();
    const QString folder = t.h.homeFile(kHex);
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().mkdir(folder));
    t.h.writeHomeFile(kHex + QStringLiteral("/keep.txt"), "inside");

    t.save();
    QCOMPARE(t.h.alerts.asked.size(), 1);
    QCOMPARE(t.h.alerts.asked[0].title, QStringLiteral("Error"));
    QVERIFY(t.h.alerts.asked[0].message.startsWith(QStringLiteral("Sorry, You do not seem to have permission")));
    QTest::qWait(300); // no run may start later either
    QCOMPARE(t.writeRuns(), 0);
    QVERIFY(!t.c.session().runs().isRunning());
    QCOMPARE(t.h.readHomeFile(kHistory), history);
    QCOMPARE(t.h.moduleBytes(), module);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("keep.txt")});
    QCOMPARE(t.h.readHomeFile(kHex + QStringLiteral("/keep.txt")), QByteArray("inside"));
}

void TestFileStress::historyThatCannotTakeTheRecordIsAskedAbout_data()
{
    QTest::addColumn<int>("road");
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<int>("answer");
    const std::pair<Road, const char *> roads[] = {{Road::Save, "save"},
                                                   {Road::Reset, "counter reset"},
                                                   {Road::AmpName, "amplifier name"},
                                                   {Road::HistoryRestore, "history restore"},
                                                   {Road::BackupRestore, "backup written back"},
                                                   {Road::HexFile, "program from hex file"}};
    for (const auto &[road, name] : roads) {
        QTest::addRow("%s, not UTF-8, don't write", name) << int(road) << false << 1;
        QTest::addRow("%s, not UTF-8, write anyway", name) << int(road) << false << 0;
    }
    QTest::newRow("save, named pipe, don't write") << int(Road::Save) << true << 1;
    QTest::newRow("save, named pipe, write anyway") << int(Road::Save) << true << 0;
}

void TestFileStress::historyThatCannotTakeTheRecordIsAskedAbout()
{
    QFETCH(int, road);
    QFETCH(bool, fifo);
    QFETCH(int, answer);
    AppHarness h;
    HalvorixAppDelegate &c = *h.controller;
    c.setRestrictions(Restrictions::none());
    h.start();
    QVERIFY(h.connectModule());
    // A record of this module listed and selected, for the history restore.
    const QByteArray listed = QByteArray(kRestoredRecord) + kDefaultRecord;
    h.writeHomeFile(kHistory, listed);
    c.history().loadFromRecord(0);
    c.history().tableView.selectRow(0);
    const QString backup = h.homeFile(QStringLiteral("backup.hex"));
    h.writeHomeFile(QStringLiteral("backup.hex"), c.writes().load2string(1).toUtf8());

    // The listed record stays restorable: a byte past the lines a listing reads is not UTF-8
    // (Latin-1, a lone continuation byte, an overlong slash). Or the history is a named pipe.
    const QString history = h.homeFile(kHistory);
    const QByteArray notUtf8 = listed + defaultRecords(300) + QByteArray(kDefaultRecord).replace("Default Values", "Gr\xFC\xDF""e \x80\xC0\xAF");
    if (fifo) {
        QVERIFY(QFile::remove(history));
        QCOMPARE(::mkfifo(QFile::encodeName(history).constData(), 0600), 0);
    } else {
        h.writeHomeFile(kHistory, notUtf8);
    }
    const QByteArray module = h.moduleBytes();
    c.setDiagnosticLevels({1, 0}); // the answer is told to the system log from level 1
    h.systemLogLines.clear();
    h.alerts.asked.clear();
    // A counter reset and a restore ask first, and are answered "go on" (the default).
    const bool asksFirst = Road(road) == Road::Reset || Road(road) == Road::HistoryRestore || Road(road) == Road::BackupRestore
                           || Road(road) == Road::HexFile;
    h.alerts.answers = asksFirst ? QList<int>{1, answer} : QList<int>{answer};

    switch (Road(road)) {
    case Road::Save:
        h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
        c.device().doSave(h.button("btnSave").widget());
        break;
    case Road::Reset: c.device().resetCounter(eeprom::Counter::TSH); break;
    case Road::AmpName: c.device().doSaveAmpName(h.button("btnSaveAmpName").widget()); break;
    case Road::HistoryRestore: c.history().doRestore(c.history().btnRestore.widget()); break;
    case Road::BackupRestore: c.safeguards().restoreBackup(backup); break;
    case Road::HexFile: c.safeguards().programHexFile(backup); break;
    }

    QVERIFY2(h.alerts.asked.size() == (asksFirst ? 2 : 1), qPrintable(h.alerts.messages().join(u'\n')));
    const AlertRequest &asked = h.alerts.asked.last();
    QVERIFY2(asked.message.startsWith(QStringLiteral("The history file %1 cannot take this write's record: ").arg(history)),
             qPrintable(asked.message));
    QCOMPARE(asked.defaultButton, QStringLiteral("Don't Write"));
    QCOMPARE(asked.escapeAnswer, 1); // Esc does not write either
    if (answer == 1) {
        QTest::qWait(300); // no run may start later either
        QCOMPARE(writeRuns(h), 0);
        QVERIFY(!c.session().runs().isRunning());
        QCOMPARE(h.moduleBytes(), module);
    } else {
        QVERIFY(h.waitForRun());
        QCOMPARE(writeRuns(h), 1);
        if (Road(road) == Road::Save)
            QCOMPARE(moduleBias1(h), 140);
        // Written as chosen: no alert afterwards that the record could not be added.
        QCOMPARE(h.alerts.asked.size(), asksFirst ? 2 : 1);
    }
    // The history is never written to, whatever the answer.
    if (fifo)
        QVERIFY(QFileInfo(history).isFile() == false && QFileInfo::exists(history));
    else
        QCOMPARE(h.readHomeFile(kHistory), notUtf8);
    QCOMPARE(otherFiles(h.home.path(), {kHex, kHistory, QStringLiteral("backup.hex")}), QStringList());
    int told = 0;
    for (const QString &line : h.systemLogLines)
        told += line.contains(history) && line.startsWith(QStringLiteral("Save(1): "));
    QCOMPARE(told, 1);
}

void TestFileStress::hugeHistoryKeepsEveryOldByte()
{
    ReadyToSave t;
    const QByteArray record(kDefaultRecord);
    const QByteArray old = defaultRecords(100 * 1000 * 1000 / record.size() + 1);
    QVERIFY(old.size() >= 100'000'000);
    t.h.writeHomeFile(kHistory, old);

    QElapsedTimer clock;
    clock.start();
    t.save();
    QVERIFY(t.h.alerts.asked.isEmpty());
    QVERIFY(t.h.waitForRun());
    qInfo("saved with a %lld-byte history in %lld ms", qlonglong(old.size()), qlonglong(clock.elapsed()));

    const QByteArray now = t.h.readHomeFile(kHistory);
    const qsizetype firstLine = now.indexOf('\n') + 1;
    QVERIFY(firstLine > 0);
    QCOMPARE(now.size(), firstLine + old.size());
    QVERIFY(endsWithBytes(now, old));
    const QStringList fields = QString::fromUtf8(now.first(firstLine - 1)).split(u'|');
    QCOMPARE(fields.size(), kRecordFieldCount);
    QCOMPARE(fields[FieldNotes], QStringLiteral("stress"));
    QCOMPARE(t.moduleBias1(), 140);
}

void TestFileStress::fullDiskKeepsTheOldHistory_data()
{
    // The hex file (718 bytes) fits under the limit; the history with one more record does not.
    // A small new content is still in the write buffer when the disk fills up.
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("limit");
    QTest::newRow("new content within the write buffer") << 15 << 1650;
    QTest::newRow("old content beyond the limit") << 200 << 8192;
}

void TestFileStress::fullDiskKeepsTheOldHistory()
{
    QFETCH(int, records);
    QFETCH(int, limit);
    ReadyToSave t;
    const QByteArray old = defaultRecords(records);
    QVERIFY(old.size() + 60 > limit); // a record is longer than 60 bytes
    t.h.writeHomeFile(kHistory, old);

    FileSizeLimit fileSizeLimit{rlim_t(limit)};
    QVERIFY(fileSizeLimit.active());
    t.save();
    const bool ran = t.h.waitForRun();
    fileSizeLimit.restore();
    QVERIFY(ran);

    QCOMPARE(t.h.readHomeFile(kHistory), old);
    QCOMPARE(otherFiles(t.h.home.path(), {kHex, kHistory}), QStringList());
    // Asked before anything is sent, with the reason; by default the module is not written.
    QCOMPARE(t.h.alerts.asked.size(), 1);
    const QString told = t.h.alerts.asked[0].message;
    const QString cannot = QStringLiteral("The history file %1 cannot take this write's record: ").arg(t.h.homeFile(kHistory));
    QVERIFY2(told.startsWith(cannot) && told.size() > cannot.size() + 1, qPrintable(told));
    QVERIFY(t.moduleBias1() != 140);
}

void TestFileStress::fullDiskForTheHexFileProgramsNothing()
{
    ReadyToSave t;
    const QByteArray history = t.h.readHomeFile(kHistory);
    const QByteArray module = t.h.moduleBytes();
    {
        // Room for the write probe's short text, not for the hex file.
        FileSizeLimit limit(256);
        QVERIFY(limit.active());
        t.save();
    }
    QCOMPARE(t.h.alerts.asked.size(), 1);
    QCOMPARE(t.h.alerts.asked[0].title, QStringLiteral("Error"));
    QVERIFY2(t.h.alerts.asked[0].message.startsWith(
                 QStringLiteral("Could not write the hex file %1: ").arg(t.h.homeFile(kHex))),
             qPrintable(t.h.alerts.asked[0].message));
    QTest::qWait(300);
    QCOMPARE(t.writeRuns(), 0);
    QCOMPARE(t.h.readHomeFile(kHistory), history);
    QCOMPARE(t.h.moduleBytes(), module);
    QCOMPARE(otherFiles(t.h.home.path(), {kHex, kHistory}), QStringList());
    // The window does not stay waiting for an update that never started.
    QVERIFY(AppHarness::waitUntil([&] { return t.h.button("btnSave").isEnabled(); }, 8000));
    QCOMPARE(t.c.feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
}

void TestFileStress::killedWriterLeavesOldOrNew()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(kHistory);
    const QByteArray old = defaultRecords(300'000); // about 32 MB: the write takes a while
    const QByteArray updated = kHelperRecord.toUtf8() + old;
    const auto writeOld = [&] {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(old), old.size());
    };
    const auto startHelper = [&](QProcess &helper) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kInsertHelperVariable), path);
        helper.setProcessEnvironment(env);
        helper.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(helper.waitForStarted());
        QVERIFY(helper.waitForReadyRead(20000));
        QCOMPARE(helper.readLine(), QByteArray("start\n"));
    };

    // One uninterrupted run shows how long an insertion takes here.
    writeOld();
    qint64 fullMs = 0;
    {
        QProcess helper;
        startHelper(helper);
        QVERIFY(helper.waitForFinished(60000));
        QCOMPARE(helper.exitCode(), 0);
        fullMs = std::max<qint64>(helper.readAll().trimmed().toLongLong(), 10);
    }
    QVERIFY(QFile(path).size() == updated.size());

    int sawOld = 0, sawNew = 0;
    for (const int percent : {0, 10, 25, 40, 55, 70, 80, 90, 95, 100, 110, 150, 200, 400}) {
        writeOld();
        QProcess helper;
        startHelper(helper);
        QThread::msleep(static_cast<unsigned long>(fullMs * percent / 100));
        helper.kill(); // SIGKILL
        QVERIFY(helper.waitForFinished(10000));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray now = file.readAll();
        const bool isOld = now == old;
        const bool isNew = now == updated;
        QVERIFY2(isOld || isNew, qPrintable(QStringLiteral("killed at %1%: %2 bytes").arg(percent).arg(now.size())));
        sawOld += isOld;
        sawNew += isNew;

        // A left-over temporary file is never read as the history, and the next record goes on
        // top of what the file holds.
        const Listing listing = loadHistoryListing(path, QStringLiteral("777"));
        QCOMPARE(listing.ampName.has_value(), isNew);
        QVERIFY(insertRecordAtTop(path, QString::fromLatin1(kDefaultRecord)).ok());
        QCOMPARE(QFile(path).size(), now.size() + qsizetype(std::strlen(kDefaultRecord)));
        for (const QString &name : otherFiles(dir.path(), {kHistory}))
            QVERIFY(QFile::remove(dir.filePath(name)));
    }
    qInfo("a write takes about %lld ms; killed runs left the old file %d times, the new one %d times",
          qlonglong(fullMs), sawOld, sawNew);
}

int main(int argc, char **argv)
{
    const QByteArray insertInto = qgetenv(kInsertHelperVariable);
    if (!insertInto.isEmpty()) {
        // Says when the insertion starts and how long it took, so the parent can time its kills.
        std::fputs("start\n", stdout);
        std::fflush(stdout);
        QElapsedTimer clock;
        clock.start();
        const bool ok = insertRecordAtTop(QString::fromLocal8Bit(insertInto), kHelperRecord).ok();
        std::printf("%lld\n", static_cast<long long>(clock.elapsed()));
        return ok ? 0 : 1;
    }

    QApplication app(argc, argv);
    TestFileStress test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_stress.moc"
