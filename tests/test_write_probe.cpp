// The write probe: what it leaves, and that a failed write keeps the old hex file and says why
// in the system's words.
#include "base/TextFile.h"
#include "base/WriteProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QByteArray kOldHex = QByteArray(":1042000000007800000078000000780000007800CE\r\n").repeated(16)
                           + ":00000001FF\r\n";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A small tmpfs over a folder, filled up after the old hex file is written; needs the right to
// mount, so a run without it skips the case.
class FullDisk
{
public:
    explicit FullDisk(const QString &folder) : folder_(folder)
    {
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Writes until the file system has no room left; true when it ran out of space.
    bool fill()
    {
        QFile filler(folder_ + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(512, 'x');
        errno = 0;
        while (filler.write(block) == block.size()) {
        }
        return errno == ENOSPC;
    }

private:
    QString folder_;
    bool mounted_ = false;
};

// This process's file-size limit, lowered until destruction; SIGXFSZ ignored meanwhile.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*handler_)(int) = SIG_DFL;
    bool active_ = false;
};

} // namespace

class TestWriteProbe : public QObject
{
    Q_OBJECT
private slots:
    void replacesTheFileWithTheProbe()
    {
        QTemporaryDir dir;
        const QString hex = dir.filePath("halvorix.hex");
        QVERIFY(writeAll(hex, kOldHex));
        seedProbeGenerator();
        const QString probe = nextProbeText();
        QString cause = QStringLiteral("untouched");
        QVERIFY(probeRoundTrip(hex, probe, &cause));
        QCOMPARE(readAll(hex), probe.toUtf8());
        QCOMPARE(cause, QStringLiteral("untouched"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"halvorix.hex"});
    }

    // The file each probe replaces, and a file removed, are let go on another thread: the file
    // is gone at once, and no handle stays open.
    void replacedFilesAreLetGo()
    {
        QTemporaryDir dir;
        const QString hex = dir.filePath("halvorix.hex");
        QVERIFY(writeAll(hex, kOldHex));
        const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); };
        QThreadPool::globalInstance()->waitForDone();
        const qsizetype before = openFiles();
        for (int i = 0; i < 20; ++i)
            QVERIFY(probeRoundTrip(hex, QStringLiteral("First test # %1").arg(i)));
        const QString old = dir.filePath("old-run.txt");
        QVERIFY(writeAll(old, kOldHex));
        QVERIFY(removeFile(old));
        QVERIFY(!QFileInfo::exists(old));
        QVERIFY(!removeFile(old));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QCOMPARE(openFiles(), before);
        QCOMPARE(readAll(hex), QByteArray("First test # 19"));
    }

    void failedWriteKeepsTheOldFileAndSaysWhy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("error");
        QTest::newRow("past the file-size limit") << "limit" << EFBIG;
        QTest::newRow("disk full") << "full" << ENOSPC;
    }
    void failedWriteKeepsTheOldFileAndSaysWhy()
    {
        QFETCH(QString, how);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString folder = dir.filePath("home");
        QVERIFY(QDir().mkdir(folder));
        std::optional<FullDisk> disk;
        if (how == "full") {
            disk.emplace(folder);
            if (!disk->mounted())
                QSKIP("mounting a tmpfs is not permitted here");
        }
        const QString hex = folder + "/halvorix.hex";
        QVERIFY(writeAll(hex, kOldHex));
        if (disk)
            QVERIFY(disk->fill());

        QString cause;
        bool probed = true;
        {
            std::optional<FileSizeLimit> limit;
            if (how == "limit") {
                limit.emplace(8); // shorter than the probe text
                QVERIFY(limit->active());
            }
            probed = probeRoundTrip(hex, QStringLiteral("First test # 1234"), &cause);
        }
        QVERIFY(!probed);
        QCOMPARE(cause, systemWords(error));
        QCOMPARE(readAll(hex), kOldHex);
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll("filler");
        QCOMPARE(left, QStringList{"halvorix.hex"});
    }

    // A link in the hex file's place (planted, or left by a user) is replaced by the probe's new
    // file; the file it pointed to keeps its content. A named pipe there is replaced too,
    // without the probe waiting on it.
    void linkInPlaceOfTheFileIsReplacedNotFollowed_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("link") << false;
        QTest::newRow("link to a named pipe") << true;
    }
    void linkInPlaceOfTheFileIsReplacedNotFollowed()
    {
        QFETCH(bool, pipe);
        QTemporaryDir dir;
        const QString target = dir.filePath("notes.txt");
        if (pipe)
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        else
            QVERIFY(writeAll(target, "keep me"));
        const QString hex = dir.filePath("halvorix.hex");
        QVERIFY(QFile::link(target, hex));
        QString cause;
        QVERIFY2(probeRoundTrip(hex, QStringLiteral("First test # 42"), &cause), qPrintable(cause));
        QVERIFY(!QFileInfo(hex).isSymLink());
        QCOMPARE(readAll(hex), QByteArray("First test # 42"));
        if (!pipe)
            QCOMPARE(readAll(target), QByteArray("keep me"));
        QVERIFY(pipe ? QFileInfo(target).exists() && !QFileInfo(target).isFile() : QFileInfo(target).isFile());
    }

    void folderInPlaceOfTheFileIsNamed()
    {
        QTemporaryDir dir;
        const QString hex = dir.filePath("halvorix.hex");
        QVERIFY(QDir().mkdir(hex));
        QString cause;
        QVERIFY(!probeRoundTrip(hex, QStringLiteral("First test # 1"), &cause));
        QVERIFY2(!cause.isEmpty(), "no cause given");
        QVERIFY(QFileInfo(hex).isDir());
        QVERIFY(!probeRoundTrip(hex, QStringLiteral("First test # 1"))); // without a cause too
    }
};

QTEST_APPLESS_MAIN(TestWriteProbe)
#include "test_write_probe.moc"
