// The checks behind every write, without a window: comparing a read-back with what was sent,
// the backup store and the verification log.
#include "base/TextFile.h"
#include "eeprom/FieldMap.h"
#include "eeprom/HexWriter.h"
#include "session/Backups.h"
#include "session/WriteRequests.h"
#include "session/Verification.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A plausible module: serial 12345, bias 30 mA, counters set, every cell distinct enough.
EepromImage sample()
{
    // Three layers are written in order, each over the last: a pattern in every cell, then the
    // settings, then the serial number and hours. Running the pattern loop later would wipe the
    // known values the tests below rely on.
    EepromImage image{};
    // The pattern gives neighbouring cells different values: cell 0 holds 3, cell 1 holds 10, and
    // cell 0x6B holds 752 & 0xFF = 0xF0. A cell read from the wrong place therefore shows up as a
    // difference.
    for (int cell = 0; cell < 0x80; ++cell)
        image[cell] = unsigned(cell * 7 + 3) & 0xFF;
    eeprom::StoredSettings s;
    // Bias values are stored in quarter milliamps, so 120 stands for 30 mA here and 100 for 25 mA
    // in the next line. The tests add 4 for 1 mA and 8 for 2 mA.
    s.bcap = {120, 120, 120, 120};
    s.bci = {100, 100, 100, 100};
    s.fcMin = 40;
    s.fcMax = 400;
    s.faultTime = 2;
    s.audioThreshold = 100;
    // This fills the bias cells from 0x00 on and also their copies around 0x40 and 0x50. The copy
    // tests need value and copies to start out equal.
    eeprom::storeSettings(image, s);
    // The serial number takes three cells, high byte first: 0x30 * 256 + 0x39 = 12288 + 57 =
    // 12345. The backup tests expect a folder of that name.
    image[0x1A] = 0x00; image[0x1B] = 0x30; image[0x1C] = 0x39; // 12345
    // 0x0004FF is one short of a carry into the middle byte, which the "service hours carry" row
    // of readBack needs.
    image[0x38] = 0x00; image[0x39] = 0x04; image[0x3A] = 0xFF;  // 1279 hours, about to carry
    return image;
}

// The text has "\r\n" between its 16 records but none after the last, so tests that add a record
// after it must put the line end in themselves.
QByteArray hexOf(const EepromImage &image) { return eeprom::hexText(image).toLatin1(); }

// The order of the differences is kept, so a test comparing the returned list checks the order as
// well as the names.
QStringList names(const Differences &differences)
{
    QStringList out;
    for (const FieldDifference &d : differences)
        out.append(d.name);
    return out;
}

} // namespace

class TestVerification : public QObject
{
    Q_OBJECT
private slots:
    // A read-back must hold what was sent, cell for cell; only the running counters may have
    // counted on, by one.
    void readBack_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QStringList>("differing");
        const auto none = QStringList();
        QTest::newRow("identical") << -1 << 0 << none;
        QTest::newRow("bias low byte") << 0x01 << 4 << QStringList{"Bias current with audio, tube 1"};
        QTest::newRow("bias copy") << 0x41 << 1 << QStringList{"Bias current with audio, tube 1 (copy at 0x40)"};
        QTest::newRow("cell outside every field") << 0x20 << 1 << QStringList{"Cell 0x20"};
        QTest::newRow("serial") << 0x1C << 1 << QStringList{"Serial number"};
        QTest::newRow("fault counter +1") << 0x6B << 1 << none;
        QTest::newRow("fault counter +2") << 0x6B << 2 << QStringList{"Fault counter, tube 2"};
        QTest::newRow("fault counter -1") << 0x6B << -1 << QStringList{"Fault counter, tube 2"};
        QTest::newRow("hours with audio +1") << 0x3D << 1 << none;
        QTest::newRow("service hours carry") << 0x38 << 0 << none; // handled below: 0x0004FF + 1
    }
    void readBack()
    {
        QFETCH(int, cell);
        QFETCH(int, delta);
        QFETCH(QStringList, differing);
        const EepromImage sent = sample();
        EepromImage read = sent;
        if (QTest::currentDataTag() == QByteArrayLiteral("service hours carry")) {
            read[0x39] = 0x05;
            read[0x3A] = 0x00;
        } else if (cell >= 0) {
            read[cell] = unsigned(int(read[cell]) + delta) & 0xFF;
        }
        const Differences differences = readBackDifferences(sent, read);
        QCOMPARE(names(differences), differing);
        if (QTest::currentDataTag() == QByteArrayLiteral("bias low byte")) {
            QCOMPARE(differences[0].before, QStringLiteral("30 mA"));
            QCOMPARE(differences[0].after, QStringLiteral("31 mA"));
        }
        // A restore's preview counts every change, counters too.
        if (delta != 0)
            QCOMPARE(imageDifferences(sent, read).size(), 1);
    }

    // A bias value's copies that changed with it are named with it, so a change list says each
    // value once; a copy that changed otherwise keeps a line of its own.
    void copiesFoldIntoTheirValue_data()
    {
        QTest::addColumn<QList<int>>("cells"); // low bytes raised by 8 (2 mA)
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("value and both copies") << QList<int>{0x01, 0x41, 0x51}
                                               << QStringList{"Bias current with audio, tube 1 (and its copies): 30 mA \u2192 32 mA"};
        QTest::newRow("value and one copy") << QList<int>{0x0F, 0x4F}
                                            << QStringList{"Idle bias current, tube 4 (and its copy at 0x4E): 25 mA \u2192 27 mA"};
        QTest::newRow("a copy alone") << QList<int>{0x53}
                                      << QStringList{"Bias current with audio, tube 2 (copy at 0x52): 30 mA \u2192 32 mA"};
        QTest::newRow("two values, one copy apart")
            << QList<int>{0x01, 0x41, 0x51, 0x03, 0x53}
            << QStringList{"Bias current with audio, tube 1 (and its copies): 30 mA \u2192 32 mA",
                           "Bias current with audio, tube 2 (and its copy at 0x52): 30 mA \u2192 32 mA"};
    }
    void copiesFoldIntoTheirValue()
    {
        QFETCH(QList<int>, cells);
        QFETCH(QStringList, lines);
        const EepromImage before = sample();
        EepromImage after = before;
        for (int cell : cells)
            after[cell] += 8;
        QCOMPARE(describeChanges(imageDifferences(before, after)).split(u'\n'), lines);
    }

    void copyChangedOtherwiseIsListedApart()
    {
        const EepromImage before = sample();
        EepromImage after = before;
        // The value ends at 128 and its copy at 124, so they no longer agree and cannot share a
        // line. The untouched copy at 0x50 gives no line at all.
        after[0x01] += 8; // tube 1 to 32 mA, its copy at 0x40 to 31 mA, the one at 0x50 as it was
        after[0x41] += 4;
        QCOMPARE(names(imageDifferences(before, after)),
                 (QStringList{"Bias current with audio, tube 1", "Bias current with audio, tube 1 (copy at 0x40)"}));
    }

    void equalShownValuesShowTheCells()
    {
        EepromImage read = sample();
        read[0x01] += 1; // 121 quarter-mA still shows 30 mA
        const Differences d = readBackDifferences(sample(), read);
        QCOMPARE(d.size(), 1);
        QCOMPARE(d[0].before, QStringLiteral("30 mA (0x0078)"));
        QCOMPARE(d[0].after, QStringLiteral("30 mA (0x0079)"));
        QCOMPARE(describeReadBack(d), QStringLiteral("Bias current with audio, tube 1: sent 30 mA (0x0078), module holds 30 mA (0x0079)"));
    }

    void recordPreviewChangesOnlyItsSettings()
    {
        QStringList fields = QStringLiteral("2020-02-03 04:05:06 +0000|12345|3|A|n|40|30|30|30|25|25|25|25|10|100|1|50|0|0|0|0|0|0|0")
                                 .split(u'|');
        const EepromImage module = sample();
        const WriteRequest restore = settingsWrite(recordSettings(fields, {}), {});
        const Differences d = imageDifferences(module, restore.change(module));
        QVERIFY(names(d).contains(QStringLiteral("Bias current with audio, tube 1 (and its copies)")));
        QVERIFY(!names(d).contains(QStringLiteral("Serial number")));
        QVERIFY(!names(d).contains(QStringLiteral("Total service hours")));
    }

    void backupsKeepAReadOnceAndEverySend()
    {
        QTemporaryDir dir;
        const BackupStore store(dir.filePath(QStringLiteral("backups")));
        QVERIFY(store.serials().isEmpty());
        QVERIFY(!QFileInfo::exists(store.root())); // nothing made before the first backup
        // The time is fixed so that the file name can be foretold: 14:03:27 UTC becomes
        // 20261223T140327Z.
        const QDateTime t0 = QDateTime::fromString(QStringLiteral("2026-12-23T14:03:27Z"), Qt::ISODate);
        const EepromImage image = sample();

        const BackupSaved first = store.store(image, QStringLiteral("read"), t0);
        QCOMPARE(first.result, BackupSaved::Stored);
        // The folder name comes from the serial number inside the image, as the caller passes
        // none.
        QCOMPARE(first.path, store.root() + QStringLiteral("/12345/20261223T140327Z-read.hex"));
        QFile file(first.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), hexOf(image)); // programmable as it stands

        // The same read a minute later makes no second file, but the same image stored as "sent"
        // does: what was sent is kept even when nothing differs.
        QCOMPARE(store.store(image, QStringLiteral("read"), t0.addSecs(60)).result, BackupSaved::SameAsNewest);
        QCOMPARE(store.store(image, QStringLiteral("sent"), t0.addSecs(61)).result, BackupSaved::Stored);
        EepromImage changed = image;
        changed[0x6A] += 1;
        // One changed cell is enough for a read to be kept. It shares its second with the "sent"
        // backup before it, and the differing kind keeps their file names apart.
        QCOMPARE(store.store(changed, QStringLiteral("read"), t0.addSecs(61)).result, BackupSaved::Stored);

        const QList<Backup> list = store.list(12345);
        QCOMPARE(list.size(), 3);
        // The list runs from newest to oldest, and of the two backups from the same second the one
        // stored later comes first.
        QCOMPARE(list[0].kind, QStringLiteral("read"));
        QCOMPARE(list[1].kind, QStringLiteral("sent"));
        QCOMPARE(list[2].path, first.path);
        QCOMPARE(list[2].time, t0);
        QCOMPARE(store.serials(), QList<int>{12345});
    }

    void aBackupsFolderThatIsAFileIsAFailureNotACrash()
    {
        QTemporaryDir dir;
        // A plain file where the folder should be stops the folder from being made even for root,
        // which a test based on permissions would not.
        QFile blocker(dir.filePath(QStringLiteral("backups")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const BackupStore store(blocker.fileName());
        const BackupSaved saved = store.store(sample(), QStringLiteral("read"), QDateTime::currentDateTimeUtc());
        QCOMPARE(saved.result, BackupSaved::Failed);
        QVERIFY(saved.error.contains(blocker.fileName()));
        QVERIFY(store.list(12345).isEmpty());
    }

    // Something named like the newest backup that is not one a read should compare with: a
    // huge file, a link to an endless device, a named pipe, a file that cannot be read, a
    // backup dated ahead of the clock. The read neither hangs nor reads it whole, and an
    // unchanged module still keeps no second copy; links and pipes are not listed.
    void junkBesideTheBackupsDoesNotDefeatTheComparison_data()
    {
        QTest::addColumn<QString>("junk");
        QTest::addColumn<int>("aheadSecs"); // how far past the repeated read it is dated
        QTest::addColumn<bool>("listed");
        // The repeated read comes 60 seconds after the first, so -30 dates the junk at 30 seconds:
        // newer than the real backup and older than the read. With 86400 it lies a day ahead of
        // the read.
        QTest::newRow("1 GB file") << "huge" << -30 << true;
        QTest::newRow("link to /dev/zero") << "zero" << -30 << false;
        QTest::newRow("named pipe") << "fifo" << -30 << false;
        QTest::newRow("unreadable") << "unreadable" << -30 << true;
        QTest::newRow("dated ahead, other cells") << "other" << 86400 << true;
        QTest::newRow("dated ahead, 1 GB") << "huge" << 86400 << true;
    }
    void junkBesideTheBackupsDoesNotDefeatTheComparison()
    {
        QFETCH(QString, junk);
        QFETCH(int, aheadSecs);
        QFETCH(bool, listed);
        // Permission bits do not stop root, so the file would be readable and the row would test
        // nothing.
        if (junk == QLatin1String("unreadable") && ::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        const BackupStore store(dir.filePath(QStringLiteral("backups")));
        const QDateTime t0 = QDateTime::fromString(QStringLiteral("2026-12-23T14:03:27Z"), Qt::ISODate);
        const EepromImage image = sample();
        QCOMPARE(store.store(image, QStringLiteral("read"), t0).result, BackupSaved::Stored);

        const QDateTime again = t0.addSecs(60);
        const QString path = store.root() + QStringLiteral("/12345/") +
                             BackupStore::fileName(again.addSecs(aheadSecs), QStringLiteral("read"));
        const QByteArray name = QFile::encodeName(path);
        if (junk == QLatin1String("huge")) {
            QFile file(path);
            // The size is set without writing any data, so the file claims 1 GiB but takes almost
            // no disk space.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 30)); // sparse
        } else if (junk == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (junk == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else {
            // This serves both the "other" and the "unreadable" rows. The image differs in one
            // cell, so if it were taken as the newest backup the read would be stored again
            // instead of matching.
            EepromImage other = image;
            other[0x6A] += 1;
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(hexOf(other)) > 0);
            file.close();
            // The permissions are taken away after closing, once the contents are on disk.
            if (junk == QLatin1String("unreadable"))
                QVERIFY(file.setPermissions({}));
        }

        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const BackupSaved saved = store.store(image, QStringLiteral("read"), again);
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        QCOMPARE(saved.result, BackupSaved::SameAsNewest);
        // On Linux ru_maxrss is the process's peak memory in KiB, so the limit is 50 MiB. Being a
        // peak it never falls, and the difference shows growth beyond the earlier peak, which
        // loading the 1 GiB file would cause.
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 50 * 1024, qPrintable(QString::number(after.ru_maxrss)));

        const QList<Backup> list = store.list(12345);
        QCOMPARE(list.size(), listed ? 2 : 1);
        // A listed junk file is dated after the real backup and so comes first. Otherwise the real
        // one stands alone, and its path is what store gave back as the newest.
        QCOMPARE(list.first().path, listed ? path : saved.path);
        if (junk == QLatin1String("huge"))
            QVERIFY(readBackupFile(path).fault.endsWith(QStringLiteral("far larger than a backup")));
    }

    // A backup read is refused at once, the file named and what it is said, when a pipe or a
    // device stands in its place.
    void backupThatIsNotARegularFileIsRefused()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("pipe.hex"));
        // Nothing ever opens this pipe for writing, so an ordinary blocking open for reading would
        // wait forever and hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(readBackupFile(fifo).fault,
                 QStringLiteral("The backup %1 cannot be used: it is a named pipe (FIFO), not a regular file").arg(fifo));
        const QString zero = dir.filePath(QStringLiteral("zero.hex"));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
        QCOMPARE(readBackupFile(zero).fault,
                 QStringLiteral("The backup %1 cannot be used: it is a device, not a regular file").arg(zero));
    }

    void backupFileFaultsNameTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("20261223T140327Z-read.hex"));
        // The file does not exist yet at this point, so a missing backup is the first fault
        // tested.
        QVERIFY(readBackupFile(path).fault.startsWith(QStringLiteral("The backup %1 cannot be used: ").arg(path)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A real backup is 16 records of 43 characters with 15 line ends, 718 bytes in all. 70 KiB
        // is far beyond that and has to be reported as a matter of size, not as a bad record.
        file.write(QByteArray(70 * 1024, ':'));
        file.close();
        const BackupRead big = readBackupFile(path);
        QVERIFY(!big.image);
        QVERIFY2(big.fault.contains(QStringLiteral("larger than a backup")), qPrintable(big.fault));
    }

    void logKeepsTheLastOutcomeOfEachRecord()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("verification.log"));
        WriteCheck check;
        check.serial = 12345;
        check.recordTime = QStringLiteral("2026-12-23 14:03:27");
        // Tabs separate the log's fields, so one inside the text would shift the fields after it.
        // The line is expected to hold a space in its place.
        check.what = QStringLiteral("Notes\twith a tab");
        check.checkedAt = QDateTime::currentDateTimeUtc();
        check.result = WriteCheck::Failed;
        check.differences = {{QStringLiteral("Fault time"), QStringLiteral("1"), QStringLiteral("2")}};
        QVERIFY(verificationlog::append(path, check));
        WriteCheck other = check;
        other.recordTime = QStringLiteral("2026-12-23 14:05:00");
        other.result = WriteCheck::NotVerified;
        other.reason = QStringLiteral("the module could not be read back");
        QVERIFY(verificationlog::append(path, other));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Two lines each closed by '\n' split into three pieces, the last one empty.
        QCOMPARE(lines.size(), 3);
        // The six fields are the time of the check, serial number, record time, what was written,
        // the result and the details.
        QCOMPARE(lines[0].split('\t').size(), 6);
        QVERIFY(lines[0].endsWith("\t12345\t2026-12-23 14:03:27\tNotes with a tab\tverify failed\tFault time: sent 1, module holds 2"));

        const QStringList keys{verificationlog::recordKey(12345, check.recordTime),
                               verificationlog::recordKey(12345, other.recordTime)};
        const auto outcomes = verificationlog::outcomesOf(path, keys);
        QCOMPARE(outcomes.value(keys[0]), WriteCheck::Failed);
        QCOMPARE(outcomes.value(keys[1]), WriteCheck::NotVerified);
        // A log that does not exist gives no outcomes rather than an error.
        QVERIFY(verificationlog::outcomesOf(dir.filePath(QStringLiteral("none")), keys).isEmpty());
        QCOMPARE(verificationlog::lastOf(path, 12345)->recordTime, other.recordTime);
    }

    // A crash in the middle of an append leaves a last line without its end: the next line is
    // written on a line of its own, so it and the lines before the torn one all still read.
    void aTornLastLineIsEndedBeforeTheNextLine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("verification.log"));
        WriteCheck check;
        check.serial = 12345;
        check.checkedAt = QDateTime::currentDateTimeUtc();
        check.result = WriteCheck::Verified;
        check.recordTime = QStringLiteral("2026-12-23 14:03:27");
        const QByteArray first = verificationlog::line(check).toUtf8();
        check.recordTime = QStringLiteral("2026-12-23 14:05:00");
        check.result = WriteCheck::Pending;
        const QByteArray torn = verificationlog::line(check).toUtf8().chopped(12);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(first + torn);
        }
        check.recordTime = QStringLiteral("2026-12-23 14:09:10");
        check.result = WriteCheck::Failed;
        QVERIFY(verificationlog::append(path, check));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), first + torn + '\n' + verificationlog::line(check).toUtf8());
        const QStringList keys{verificationlog::recordKey(12345, QStringLiteral("2026-12-23 14:03:27")),
                               verificationlog::recordKey(12345, check.recordTime)};
        const auto outcomes = verificationlog::outcomesOf(path, keys);
        QCOMPARE(outcomes.value(keys[0]), WriteCheck::Verified);
        QCOMPARE(outcomes.value(keys[1]), WriteCheck::Failed);
        QCOMPARE(verificationlog::lastOf(path, 12345)->recordTime, check.recordTime);
    }

    // The log is read from its end, no further than it keeps: marks come from its last lines
    // however long it grew (a log from before it was kept short costs the same), and a line
    // cut by where the reading starts is never taken for a record.
    void logIsReadFromItsEndOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("verification.log"));
        WriteCheck check;
        check.serial = 12345;
        check.checkedAt = QDateTime::currentDateTimeUtc();
        check.result = WriteCheck::Failed;
        check.recordTime = QStringLiteral("2020-01-01 00:00:00");
        // The lines are made with line() and written by hand, because append would rotate the log
        // before it grew this long.
        const QByteArray old = verificationlog::line(check).toUtf8();
        check.recordTime = QStringLiteral("2026-12-23 14:03:27");
        const QByteArray recent = verificationlog::line(check).toUtf8();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
            const QByteArray filler = QByteArray(200, 'x') + '\n';
            for (qint64 n = 0; n < 3 * verificationlog::kKeepBytes / filler.size(); ++n)
                file.write(filler);
            // A line that begins just before the last kKeepBytes, so the reading starts in it.
            file.write(QByteArray(100, 'y') + '\t' + recent);
            // This line with its '\n' takes kKeepBytes - recent.size() bytes, so together with the
            // record after it, it fills exactly the last kKeepBytes of the file.
            file.write(QByteArray(verificationlog::kKeepBytes - recent.size() - 1, 'z') + '\n');
            file.write(recent);
        }
        const QStringList keys{verificationlog::recordKey(12345, QStringLiteral("2020-01-01 00:00:00")),
                               verificationlog::recordKey(12345, check.recordTime)};
        const auto outcomes = verificationlog::outcomesOf(path, keys);
        // Just the recent record is found. The old one at the very start lies more than three
        // times kKeepBytes from the end.
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes.value(keys[1]), WriteCheck::Failed);
        QCOMPARE(verificationlog::lastOf(path, 12345)->recordTime, check.recordTime);
    }

    // Past its limit the log keeps its last lines and moves the older ones, whole, to
    // verification.log.1: nothing is lost or doubled, and the next rotation replaces that file.
    void logRotatesKeepingWholeLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("verification.log"));
        WriteCheck check;
        check.serial = 12345;
        check.checkedAt = QDateTime::currentDateTimeUtc();
        check.result = WriteCheck::Verified;
        // Long lines reach the limit in fewer appends.
        check.what = QString(300, u'n');
        QByteArray all;
        int rotations = 0;
        for (int n = 0; rotations < 2; ++n) {
            // The running number makes each line different, so a lost, doubled or reordered line
            // changes the joined text.
            check.recordTime = QString::number(n);
            const qint64 before = QFileInfo(path).size();
            QVERIFY(verificationlog::append(path, check));
            all += verificationlog::line(check).toUtf8();
            // An append normally makes the file longer, so a smaller file afterwards means that it
            // was rotated.
            if (QFileInfo(path).size() < before)
                ++rotations;
            if (rotations == 1 && QFileInfo(path).size() < before) {
                QFile older(path + QStringLiteral(".1"));
                QFile kept(path);
                QVERIFY(older.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
                QVERIFY(kept.size() <= verificationlog::kKeepBytes);
                // After the first rotation nothing has been dropped yet, so the older file
                // followed by the kept one must equal everything ever appended.
                QCOMPARE(older.readAll() + kept.readAll(), all);
            }
        }
        QFile older(path + QStringLiteral(".1"));
        QFile kept(path);
        QVERIFY(older.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
        const QByteArray tail = older.readAll() + kept.readAll();
        // The second rotation replaced the older file, so the earliest lines are gone. What is
        // left must be an unbroken end of the whole text, and starting with "20", the century of a
        // line's time, shows that it begins with a whole line.
        QVERIFY(tail.size() < all.size() && all.endsWith(tail) && tail.startsWith("20"));
        // Hidden files are counted too, so a temporary file left behind by the rotation would be
        // noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // The session's index of the log answers as reading the log does, after each way the log
    // changes: lines added (also by another program), a line cut short and then finished, the
    // log rotated, replaced, shortened and removed.
    void theLogIndexAnswersAsTheLogDoes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("verification.log"));
        // One index lives through all the steps, so whatever it remembers from one state of the
        // log is put to the test by the next.
        verificationlog::Index index;
        QStringList keys;
        // The index is compared with a fresh reading of the log, so no step has to spell out the
        // expected outcomes. A failed check returns from this lambda and not from the test, and
        // the step's name tells where it happened.
        const auto check = [&](const char *step) {
            const auto indexed = index.outcomesOf(path, keys);
            const auto read = verificationlog::outcomesOf(path, keys);
            QVERIFY2(indexed == read, step);
            for (const int serial : {1, 2, 3}) {
                const std::optional<WriteCheck> a = index.unfinished(path, serial), b = verificationlog::unfinished(path, serial);
                QVERIFY2(a.has_value() == b.has_value(), step);
                if (a)
                    QVERIFY2(a->recordTime == b->recordTime && a->what == b->what, step);
            }
        };
        const auto logged = [&](int serial, int n, WriteCheck::Result result) {
            WriteCheck c;
            c.serial = serial;
            c.recordTime = QStringLiteral("2026-12-23 14:%1").arg(n, 5, 10, QLatin1Char('0'));
            c.what = QString(200, u'w');
            c.checkedAt = QDateTime::currentDateTimeUtc();
            c.result = result;
            // Every logged record's key is remembered, so each later check asks about all records
            // so far.
            keys.append(verificationlog::recordKey(serial, c.recordTime));
            return c;
        };
        check("no log");
        QVERIFY(verificationlog::append(path, logged(1, 0, WriteCheck::Pending)));
        QVERIFY(verificationlog::append(path, logged(2, 1, WriteCheck::Verified)));
        check("first lines");
        // The same serial and record time as the first line make the same key, so this later
        // result has to take the place of the pending one.
        WriteCheck done = logged(1, 0, WriteCheck::Failed);
        QVERIFY(verificationlog::append(path, done));
        QVERIFY(verificationlog::append(path, logged(3, 2, WriteCheck::Pending)));
        check("lines added");
        {
            const QByteArray line = verificationlog::line(logged(2, 3, WriteCheck::Pending)).toUtf8();
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write(line.first(40));
            // Without the flush the 40 bytes could stay in QFile's buffer and the check would not
            // see the half line. The rest is written out when the file closes at the end of the
            // block.
            file.flush();
            check("a line cut short");
            file.write(line.sliced(40));
        }
        check("the line finished");
        // Lines are added until a rotation has made the ".1" file. The serials take turns through
        // 1, 2 and 3, with pending and verified records mixed.
        for (int n = 4; QFileInfo::exists(path + QStringLiteral(".1")) == false; ++n)
            QVERIFY(verificationlog::append(path, logged(1 + n % 3, n, n % 2 ? WriteCheck::Verified : WriteCheck::Pending)));
        keys = keys.mid(keys.size() - 100); // the recent records, within what both read
        check("rotated");
        QVERIFY(writeFileAtomically(path, verificationlog::line(logged(3, 99999, WriteCheck::Verified)).toUtf8()));
        check("replaced");
        // Ten bytes are less than one line, so no whole record remains in the file.
        QVERIFY(QFile::resize(path, 10));
        check("shortened");
        QVERIFY(QFile::remove(path));
        check("removed");
    }

    // A pipe or a folder in the log's place: the line is refused at once, saying why, and
    // nothing waits for a reader.
    void logThatIsNotAFileIsRefused_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::addColumn<QString>("said");
        QTest::newRow("named pipe") << true << "it is a named pipe (FIFO), not a regular file";
        QTest::newRow("folder") << false << "Is a directory";
    }
    void logThatIsNotAFileIsRefused()
    {
        QFETCH(bool, pipe);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("verification.log"));
        // Opening a pipe for writing normally waits until someone reads from it, and here no one
        // does. A blocking open in append would therefore hang the test instead of failing it.
        QVERIFY(pipe ? ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 : QDir().mkdir(path));
        WriteCheck check;
        check.result = WriteCheck::Verified;
        QString error;
        QVERIFY(!verificationlog::append(path, check, &error));
        QCOMPARE(error, said);
        // Reading the marks must cope with the same obstacle, giving an empty result without
        // waiting.
        QVERIFY(verificationlog::outcomesOf(path, {verificationlog::recordKey(0, QString())}).isEmpty());
    }
};

// This main sets up no GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(TestVerification)
#include "test_verification.moc"
