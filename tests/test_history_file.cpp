// The history file rules: seeding, adding records at the top (streamed, under the writers'
// lock, also from two processes at once), atomic writes and their failures.
#include "history/FileLock.h"
#include "base/TextFile.h"
#include "history/HistoryFile.h"
#include "history/HistoryRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

QString reason(int errnum)
{
    return QString::fromLocal8Bit(std::strerror(errnum));
}

// The files of a folder other than the one named.
QStringList otherFiles(const QString &folder, const QString &known)
{
    QStringList others = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    others.removeAll(known);
    return others;
}

// Lowers this process's file-size limit until destruction; writing past it fails with EFBIG.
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
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_ERR;
    bool m_active = false;
};

// Record `number` of writer `writer` in the two-writer test.
QString writerRecord(int writer, int number)
{
    return QStringLiteral("2030-01-01 00:00:00 +0000|%1|%2|Writer %1|record %2 of writer %1|"
                          "30|30|30|30|30|30|30|30|10|100|1|50|0|0|0|0|0|0|0\n")
        .arg(writer)
        .arg(number);
}

// Run as a child process: adds `count` records of one writer to the history, one at a time.
constexpr char kWriterOption[] = "--insert-records";
int runWriter(const QString &path, int writer, int count)
{
    for (int number = 0; number < count; ++number) {
        const InsertOutcome outcome = insertRecordAtTop(path, writerRecord(writer, number));
        if (!outcome.ok()) {
            std::fprintf(stderr, "writer %d, record %d: %s\n", writer, number, qPrintable(outcome.error));
            return 1;
        }
    }
    return 0;
}

const QByteArray kDefault(kDefaultRecord);
const QByteArray kNotUtf8("2020-01-01 00:00:00 +0000|7|1|Caf\xe9|x|30|30|30|30|30|30|30|30|10|100|1|50|0|0|0|0|0|0|0\n");

} // namespace

class TestHistoryFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;
    QString m_folder; // a fresh folder for each case, holding m_path
    QString m_path;

    QStringList filesBesideTheHistory() const { return otherFiles(m_folder, QFileInfo(m_path).fileName()); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("case-%1").arg(++m_case));
        QVERIFY(QDir().mkpath(m_folder));
        m_path = m_folder + QStringLiteral("/halvorix.txt");
    }

    void readReportsWhyNot_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << QByteArray() << int(ReadStatus::Missing) << QString();
        QTest::newRow("empty") << QByteArray("") << int(ReadStatus::Ok) << QString();
        QTest::newRow("utf8") << QByteArray("B\xc3\xb6se\n") << int(ReadStatus::Ok) << QStringLiteral("Böse\n");
        QTest::newRow("latin1") << QByteArray("B\xf6se\n") << int(ReadStatus::NotUtf8) << QString();
    }
    void readReportsWhyNot()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        QFETCH(QString, text);
        if (!content.isNull())
            writeBytes(m_path, content);
        const ReadResult read = readUtf8File(m_path);
        QCOMPARE(int(read.status), status);
        QCOMPARE(read.text, text);
        QCOMPARE(read.error.isEmpty(), read.ok());
    }

    void readingADirectoryIsUnreadable()
    {
        const ReadResult read = readUtf8File(m_dir.path());
        QCOMPARE(int(read.status), int(ReadStatus::Unreadable));
        QCOMPARE(read.error, reason(EISDIR));
    }

    void seeding_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("missing") << QByteArray() << int(SeedOutcome::Seeded) << kDefault;
        QTest::newRow("empty") << QByteArray("") << int(SeedOutcome::Seeded) << kDefault;
        QTest::newRow("9 chars") << QByteArray("123456789") << int(SeedOutcome::Seeded) << kDefault;
        QTest::newRow("10 chars") << QByteArray("1234567890") << int(SeedOutcome::Kept) << QByteArray("1234567890");
        // 9 characters in 18 bytes: the length counts characters, not bytes.
        QTest::newRow("9 two-byte chars") << QByteArray("\xc3\xb6\xc3\xb6\xc3\xb6\xc3\xb6\xc3\xb6\xc3\xb6\xc3\xb6\xc3\xb6\xc3\xb6")
                                          << int(SeedOutcome::Seeded) << kDefault;
        QTest::newRow("short not utf8") << QByteArray("\xff\xfe") << int(SeedOutcome::KeptNotUtf8)
                                        << QByteArray("\xff\xfe");
        QTest::newRow("long not utf8") << kNotUtf8 << int(SeedOutcome::KeptNotUtf8) << kNotUtf8;
        // Only the first kSeedReadBytes bytes are read to decide; a character the limit cuts is
        // not taken for a fault, and the file is kept either way.
        const QByteArray cutAtLimit = QByteArray(kSeedReadBytes - 1, 'a') + "\xe2\x82\xac tail";
        QTest::newRow("character cut by the read limit") << cutAtLimit << int(SeedOutcome::Kept) << cutAtLimit;
        const QByteArray farBelow = QByteArray(kSeedReadBytes + 10, 'a') + "caf\xe9";
        QTest::newRow("not utf8 beyond what is read") << farBelow << int(SeedOutcome::Kept) << farBelow;
    }
    void seeding()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, action);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            writeBytes(m_path, before);
        const SeedOutcome outcome = seedHistoryFile(m_path);
        QCOMPARE(int(outcome.action), action);
        QCOMPARE(readBytes(m_path), after);
        if (action == SeedOutcome::KeptNotUtf8)
            QVERIFY(!outcome.error.isEmpty());
    }

    void seedingThatCannotWriteSaysWhy()
    {
        const QString blocker = m_dir.filePath(QStringLiteral("plain-file"));
        writeBytes(blocker, "x");
        const SeedOutcome outcome = seedHistoryFile(blocker + QStringLiteral("/history.txt"));
        QCOMPARE(int(outcome.action), int(SeedOutcome::SeedFailed));
        QVERIFY(!outcome.error.isEmpty());
    }

    // Seeding again after start-up: only where nothing at all stands. A short file is kept (it
    // is the writer's to judge), a link whose file is gone is left alone with its target not made,
    // and a folder that is a file fails.
    void seedingAGoneFile_data()
    {
        QTest::addColumn<QString>("standing");
        QTest::addColumn<int>("action");
        QTest::newRow("nothing") << "nothing" << int(SeedOutcome::Seeded);
        QTest::newRow("a short file") << "short" << int(SeedOutcome::Kept);
        QTest::newRow("a link whose file is gone") << "link" << int(SeedOutcome::Kept);
        QTest::newRow("a file in the folder's place") << "blocked" << int(SeedOutcome::SeedFailed);
    }
    void seedingAGoneFile()
    {
        QFETCH(QString, standing);
        QFETCH(int, action);
        const QString target = m_dir.filePath(QStringLiteral("elsewhere.txt"));
        QString path = m_path;
        if (standing == QStringLiteral("short"))
            writeBytes(m_path, "x");
        else if (standing == QStringLiteral("link"))
            QVERIFY(QFile::link(target, m_path));
        else if (standing == QStringLiteral("blocked")) {
            writeBytes(m_dir.filePath(QStringLiteral("plain-file")), "x");
            path = m_dir.filePath(QStringLiteral("plain-file/history.txt"));
        }
        const SeedOutcome outcome = seedGoneHistoryFile(path);
        QCOMPARE(int(outcome.action), action);
        if (standing == QStringLiteral("nothing"))
            QCOMPARE(readBytes(m_path), kDefault);
        if (standing == QStringLiteral("short"))
            QCOMPARE(readBytes(m_path), QByteArray("x"));
        if (standing == QStringLiteral("link")) {
            QVERIFY(QFileInfo(m_path).isSymLink());
            QVERIFY(!QFileInfo::exists(target));
        }
    }

    void insertionKeepsEveryOldByte()
    {
        // Old content with no final line feed, a blank line, a carriage return and non-ASCII text.
        const QByteArray old = kDefault + "\n" + "odd \xe2\x82\xac line\r\n" + "unterminated";
        writeBytes(m_path, old);
        const QString record = QStringLiteral("2024-01-02 03:04:05 +0000|5|1|R\u00f6hre|n|1|2|3|4|5|6|7|8|9|10|11|12|0|0|0|0|0|0|0\n");
        const InsertOutcome outcome = insertRecordAtTop(m_path, record);
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        QCOMPARE(readBytes(m_path), record.toUtf8() + old);
    }

    void insertionDropsAByteOrderMarkThatWouldSplitTheOldFirstLine()
    {
        writeBytes(m_path, "\xEF\xBB\xBF" + kDefault);
        QVERIFY(insertRecordAtTop(m_path, QStringLiteral("new\n")).ok());
        QCOMPARE(readBytes(m_path), QByteArray("new\n") + kDefault);
    }

    // The old text is streamed through a buffer of 1 MiB: characters cut by its end, a fault
    // far below the first lines or at the very end, and a byte-order mark on a long text.
    void insertionStreamsTheOldText_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("kept"); // the old bytes behind the new record when inserted
        const QByteArray euros = QByteArray("\xe2\x82\xac").repeated(1'200'000) + "\n";
        QTest::newRow("characters across buffer ends") << euros << int(InsertOutcome::Inserted) << euros;
        QTest::newRow("byte-order mark on a long text")
            << "\xEF\xBB\xBF" + euros << int(InsertOutcome::Inserted) << euros;
        QTest::newRow("sequence cut at the very end")
            << euros + "\xe2\x82" << int(InsertOutcome::NotUtf8) << QByteArray();
        QTest::newRow("not utf8 far below") << kDefault.repeated(30'000) + kNotUtf8 << int(InsertOutcome::NotUtf8)
                                            << QByteArray();
        QTest::newRow("continuation right after a buffer end")
            << QByteArray(1 << 20, 'a') + "\x80\n" << int(InsertOutcome::NotUtf8) << QByteArray();
    }
    void insertionStreamsTheOldText()
    {
        QFETCH(QByteArray, old);
        QFETCH(int, result);
        QFETCH(QByteArray, kept);
        writeBytes(m_path, old);
        const InsertOutcome outcome = insertRecordAtTop(m_path, QStringLiteral("new\n"));
        QCOMPARE(int(outcome.result), result);
        QCOMPARE(readBytes(m_path), result == InsertOutcome::Inserted ? "new\n" + kept : old);
        QCOMPARE(filesBesideTheHistory(), QStringList());
    }

    void twoInsertionsPutTheNewestFirst()
    {
        writeBytes(m_path, kDefault);
        const QString first = QStringLiteral("first\n");
        const QString second = QStringLiteral("second\n");
        QVERIFY(insertRecordAtTop(m_path, first).ok());
        QVERIFY(insertRecordAtTop(m_path, second).ok());
        QCOMPARE(readBytes(m_path), QByteArray("second\nfirst\n") + kDefault);
    }

    void insertionLeavesUnusableFilesAlone()
    {
        writeBytes(m_path, kNotUtf8);
        InsertOutcome outcome = insertRecordAtTop(m_path, QStringLiteral("new\n"));
        QCOMPARE(int(outcome.result), int(InsertOutcome::NotUtf8));
        QCOMPARE(readBytes(m_path), kNotUtf8);

        const QString missing = m_dir.filePath(QStringLiteral("never-created.txt"));
        outcome = insertRecordAtTop(missing, QStringLiteral("new\n"));
        QCOMPARE(int(outcome.result), int(InsertOutcome::Missing));
        QVERIFY(!QFile::exists(missing));
    }

    void failedInsertionSaysWhyAndKeepsTheFile()
    {
        // The file itself is fine, but the temporary file beside it cannot be created: its name,
        // the file's name plus a suffix, is longer than a directory entry may be.
        const QString longName = m_dir.filePath(QString(250, u'h'));
        writeBytes(longName, kDefault);
        const InsertOutcome outcome = insertRecordAtTop(longName, QStringLiteral("new\n"));
        QCOMPARE(int(outcome.result), int(InsertOutcome::WriteFailed));
        QVERIFY(!outcome.error.isEmpty());
        QCOMPARE(readBytes(longName), kDefault);
    }

    void atomicWriteFailures_data()
    {
        QTest::addColumn<QString>("target"); // relative to the temporary folder
        QTest::addColumn<int>("errnum");     // the reason given is the system's text for it
        QTest::newRow("parent is a file") << "plain-file/history.txt" << ENOTDIR;
        QTest::newRow("target is a folder") << "folder" << EISDIR;
        QTest::newRow("parent missing") << "no-such-folder/history.txt" << ENOENT;
    }
    void atomicWriteFailures()
    {
        QFETCH(QString, target);
        QFETCH(int, errnum);
        writeBytes(m_dir.filePath(QStringLiteral("plain-file")), "x");
        QDir(m_dir.path()).mkpath(QStringLiteral("folder"));
        QString error;
        QVERIFY(!writeFileAtomically(m_dir.filePath(target), QByteArray("data"), &error));
        QCOMPARE(error, reason(errnum));
        QCOMPARE(readBytes(m_dir.filePath(QStringLiteral("plain-file"))), QByteArray("x"));
    }

    // A disk that fills up (here: the file-size limit) while the new content is written: the
    // old file stays, nothing is left beside it, and the reason is the system's, not Qt's.
    void fullDiskIsToldInTheSystemsWords()
    {
        const QByteArray old = kDefault.repeated(600); // about 64 KB
        writeBytes(m_path, old);
        {
            FileSizeLimit limit(32 * 1024);
            QVERIFY(limit.active());
            QString error;
            QVERIFY(!writeFileAtomically(m_path, old + old, &error));
            QCOMPARE(error, reason(EFBIG));
            const InsertOutcome outcome = insertRecordAtTop(m_path, QStringLiteral("new\n"));
            QCOMPARE(int(outcome.result), int(InsertOutcome::WriteFailed));
            QCOMPARE(outcome.error, reason(EFBIG));
        }
        QCOMPARE(readBytes(m_path), old);
        QCOMPARE(filesBesideTheHistory(), QStringList());
    }

    // Another writer holds the lock: the insertion waits for it, then adds on top of what that
    // writer left. A lock file left behind by a writer that died holds nobody up.
    void insertionWaitsForTheWritersLock()
    {
        writeBytes(m_path, kDefault);
        FileLock other(lockPathFor(m_path));
        QVERIFY2(other.lock(0), qPrintable(other.error()));
        InsertOutcome outcome;
        std::thread waiting([&] { outcome = insertRecordAtTop(m_path, QStringLiteral("waited\n")); });
        QTest::qWait(200); // time enough for an insertion that ignores the lock to finish
        QCOMPARE(readBytes(m_path), kDefault);
        writeBytes(m_path, "other\n" + kDefault); // what the other writer puts in place
        other.unlock();
        waiting.join();
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        QCOMPARE(readBytes(m_path), "waited\nother\n" + kDefault);

        writeBytes(lockPathFor(m_path), ""); // left by a killed writer; the system freed its lock
        QVERIFY(insertRecordAtTop(m_path, QStringLiteral("after\n")).ok());
        QCOMPARE(readBytes(m_path), "after\nwaited\nother\n" + kDefault);
        QCOMPARE(filesBesideTheHistory(), QStringList());
    }

    // Two processes add 200 records each to one history at the same time: all 400 are there,
    // each whole, and each writer's records are newest first.
    void twoWritersLoseNoRecord()
    {
        constexpr int kPerWriter = 200;
        writeBytes(m_path, kDefault);
        QProcess writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w].setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writers[w].start(QCoreApplication::applicationFilePath(),
                             {QString::fromLatin1(kWriterOption), m_path, QString::number(w), QString::number(kPerWriter)});
        }
        for (QProcess &writer : writers) {
            QVERIFY(writer.waitForFinished(300'000));
            QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
            QCOMPARE(writer.exitCode(), 0);
        }
        const QList<QByteArray> lines = readBytes(m_path).split('\n');
        QCOMPARE(lines.size(), 2 * kPerWriter + 2); // the records, the default one, "" after the last "\n"
        QCOMPARE(lines[2 * kPerWriter] + '\n', kDefault);
        int next[2] = {kPerWriter - 1, kPerWriter - 1}; // the number each writer's next line must hold
        static const QRegularExpression fields(QStringLiteral("^[^|]*\\|(\\d)\\|(\\d+)\\|"));
        for (int i = 0; i < 2 * kPerWriter; ++i) {
            const QString line = QString::fromUtf8(lines[i]) + u'\n';
            const QRegularExpressionMatch m = fields.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            const int writer = m.captured(1).toInt();
            QVERIFY(writer == 0 || writer == 1);
            QCOMPARE(line, writerRecord(writer, next[writer]));
            --next[writer];
        }
        QCOMPARE(next[0], -1);
        QCOMPARE(next[1], -1);
        QCOMPARE(filesBesideTheHistory(), QStringList());
    }

    // A named pipe or a device in the history's place: every reader refuses it at once (none
    // waits for a writer that never comes) and says what it is; nothing is written over it.
    void fileThatIsNotRegularIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("named pipe") << "fifo" << "it is a named pipe (FIFO), not a regular file";
        QTest::newRow("link to a device") << "device" << "it is a device, not a regular file";
    }
    void fileThatIsNotRegularIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_path));
        const SeedOutcome seed = seedHistoryFile(m_path);
        QCOMPARE(int(seed.action), int(SeedOutcome::KeptUnreadable));
        QCOMPARE(seed.error, said);
        const InsertOutcome insert = insertRecordAtTop(m_path, QStringLiteral("new\n"));
        QCOMPARE(int(insert.result), int(InsertOutcome::Unreadable));
        QCOMPARE(insert.error, said);
        const InsertOutcome probe = historyTakesRecord(m_path);
        QCOMPARE(int(probe.result), int(InsertOutcome::Unreadable));
        QCOMPARE(probe.error, said);
        const Utf8Bytes head = readHistoryHead(m_path, 300);
        QCOMPARE(int(head.status), int(ReadStatus::Unreadable));
        QCOMPARE(head.error, said);
        QCOMPARE(notRegularFileText(m_path), said);
        QCOMPARE(filesBesideTheHistory(), QStringList());
    }

    // What the check before programming finds is what adding the record would then meet, and
    // the check changes nothing: a byte that is not UTF-8 far below the listed records, a
    // sequence cut at the very end, no file, a folder.
    void recordCheckFindsWhatInsertionWouldMeet_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file; "<folder>": a folder
        QTest::addColumn<int>("result");
        const QByteArray many = kDefault.repeated(400);
        QTest::newRow("sound") << many << int(InsertOutcome::Inserted);
        QTest::newRow("not UTF-8 below line 300") << many + kNotUtf8 << int(InsertOutcome::NotUtf8);
        QTest::newRow("sequence cut at the end") << many + "\xE2\x82" << int(InsertOutcome::NotUtf8);
        QTest::newRow("missing") << QByteArray() << int(InsertOutcome::Missing);
        QTest::newRow("folder") << QByteArray("<folder>") << int(InsertOutcome::Unreadable);
    }
    void recordCheckFindsWhatInsertionWouldMeet()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, result);
        if (content == "<folder>")
            QVERIFY(QDir().mkdir(m_path));
        else if (!content.isNull())
            writeBytes(m_path, content);
        const InsertOutcome checked = historyTakesRecord(m_path);
        QCOMPARE(int(checked.result), result);
        QCOMPARE(checked.error.isEmpty(), checked.ok());
        if (!content.isNull() && content != "<folder>")
            QCOMPARE(readBytes(m_path), content);
        const InsertOutcome inserted = insertRecordAtTop(m_path, QStringLiteral("new\n"));
        QCOMPARE(int(inserted.result), result);
        QCOMPARE(inserted.error, checked.error);
    }

    // Two homes whose history is a link to one shared file: the writers' lock is the shared
    // file's, so a writer through one link waits for one through the other, and two benches
    // writing five records each at once keep all ten. The links stay links.
    void twoLinkedHomesLoseNoRecord()
    {
        constexpr int kPerWriter = 5;
        const QString shared = m_folder + QStringLiteral("/shared.txt");
        // Long enough that each insertion takes a while, so the two overlap.
        writeBytes(shared, kDefault.repeated(40'000));
        QString homes[2];
        for (int w = 0; w < 2; ++w) {
            const QString home = m_folder + QStringLiteral("/home%1").arg(w);
            QVERIFY(QDir().mkpath(home));
            homes[w] = home + QStringLiteral("/halvorix.txt");
            QVERIFY(QFile::link(shared, homes[w]));
        }

        QCOMPARE(resolvedFilePath(homes[0]), resolvedFilePath(homes[1]));
        FileLock sharedLock(lockPathFor(resolvedFilePath(shared)));
        QVERIFY(sharedLock.lock(0));
        InsertOutcome outcome;
        std::thread waiting([&] { outcome = insertRecordAtTop(homes[0], QStringLiteral("waited\n")); });
        QTest::qWait(200);
        QVERIFY(readBytes(shared).startsWith(kDefault)); // still waiting for the shared file's lock
        sharedLock.unlock();
        waiting.join();
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        QVERIFY(readBytes(shared).startsWith("waited\n"));

        QProcess writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w].setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writers[w].start(QCoreApplication::applicationFilePath(),
                             {QString::fromLatin1(kWriterOption), homes[w], QString::number(w), QString::number(kPerWriter)});
        }
        for (QProcess &writer : writers) {
            QVERIFY(writer.waitForFinished(300'000));
            QCOMPARE(writer.exitCode(), 0);
        }
        const QByteArray after = readBytes(shared);
        for (int w = 0; w < 2; ++w) {
            for (int n = 0; n < kPerWriter; ++n)
                QVERIFY2(after.contains(writerRecord(w, n).toUtf8()), qPrintable(writerRecord(w, n)));
            QVERIFY(QFileInfo(homes[w]).isSymLink());
        }
        QCOMPARE(after.count('\n'), 40'000 + 1 + 2 * kPerWriter);
    }

    // An atomic write over a link puts a new file in the link's place and leaves what the link
    // pointed to as it was; one over a named pipe replaces the pipe without opening it.
    void atomicWriteReplacesALinkNotItsTarget()
    {
        const QString target = m_folder + QStringLiteral("/elsewhere.txt");
        writeBytes(target, "precious");
        QVERIFY(QFile::link(target, m_path));
        QString error;
        QVERIFY2(writeFileAtomically(m_path, QByteArray("new"), &error), qPrintable(error));
        QVERIFY(!QFileInfo(m_path).isSymLink());
        QCOMPARE(readBytes(m_path), QByteArray("new"));
        QCOMPARE(readBytes(target), QByteArray("precious"));

        QVERIFY(QFile::remove(m_path));
        QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
        QVERIFY2(writeFileAtomically(m_path, QByteArray("plain"), &error), qPrintable(error));
        QCOMPARE(readBytes(m_path), QByteArray("plain"));
        QStringList left = filesBesideTheHistory();
        left.removeAll(QStringLiteral("elsewhere.txt"));
        QCOMPARE(left, QStringList());
    }

    void atomicWriteJoinsPieces()
    {
        QString error;
        QVERIFY(writeFileAtomically(m_path, {QByteArrayView("ab"), QByteArrayView(), QByteArrayView("cd")}, &error));
        QCOMPARE(readBytes(m_path), QByteArray("abcd"));
        QVERIFY(writeFileAtomically(m_path, QByteArray("replaced"), &error));
        QCOMPARE(readBytes(m_path), QByteArray("replaced"));
    }
};

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], kWriterOption) == 0)
        return runWriter(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    QCoreApplication app(argc, argv);
    TestHistoryFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_history_file.moc"
