// The history file rules: seeding, adding records at the top, atomic writes and their failures.
#include "history/HistoryFile.h"
#include "history/HistoryRecord.h"
#include "history/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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

const QByteArray kDefault(kDefaultRecord);
const QByteArray kNotUtf8("2020-01-01 00:00:00 +0000|7|1|Caf\xe9|x|30|30|30|30|30|30|30|30|10|100|1|50|0|0|0|0|0|0|0\n");

} // namespace

class TestHistoryFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("history-%1.txt").arg(QTest::currentDataTag()));
        QFile::remove(m_path);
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
        QVERIFY(!read.error.isEmpty());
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
        QTest::newRow("parent is a file") << "plain-file/history.txt";
        QTest::newRow("target is a folder") << "folder";
        QTest::newRow("parent missing") << "no-such-folder/history.txt";
    }
    void atomicWriteFailures()
    {
        QFETCH(QString, target);
        writeBytes(m_dir.filePath(QStringLiteral("plain-file")), "x");
        QDir(m_dir.path()).mkpath(QStringLiteral("folder"));
        QString error;
        QVERIFY(!writeFileAtomically(m_dir.filePath(target), QByteArray("data"), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readBytes(m_dir.filePath(QStringLiteral("plain-file"))), QByteArray("x"));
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

QTEST_GUILESS_MAIN(TestHistoryFile)
#include "test_history_file.moc"
