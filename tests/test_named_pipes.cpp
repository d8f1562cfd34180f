// A named pipe in the place of a file the program reads or appends to (the settings file, the
// application-data store, a settings profile, the tube-type log) is refused at once, named in
// what is said, and never holds the program up; the tube-type log is read from its end only.
#include "support/AppHarness.h"

#include "base/IniFile.h"
#include "base/SystemLog.h"
#include "controller/ApplicationData.h"
#include "controller/DataStore.h"
#include "history/FileLock.h"
#include "report/ShopSettings.h"
#include "session/TubeTypeLog.h"
#include "settings/SettingsProfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Reader { SettingsRead, SettingsWrite, Store, Profile, TubeTypesRead, TubeTypesAppend };

const QString kPipe = QStringLiteral("named pipe");

bool makePipe(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).path()) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace

class TestNamedPipes : public QObject
{
    Q_OBJECT
private slots:
    // A reader that waits on a pipe would hang the test: the alarm ends it instead.
    void init() { ::alarm(60); }
    void cleanup() { ::alarm(0); }

    void aPipeIsRefusedAndNamed_data()
    {
        QTest::addColumn<int>("reader");
        QTest::newRow("settings file, read") << int(Reader::SettingsRead);
        QTest::newRow("settings file, written") << int(Reader::SettingsWrite);
        QTest::newRow("application-data store") << int(Reader::Store);
        QTest::newRow("settings profile") << int(Reader::Profile);
        QTest::newRow("tube-type log, read") << int(Reader::TubeTypesRead);
        QTest::newRow("tube-type log, appended to") << int(Reader::TubeTypesAppend);
    }
    void aPipeIsRefusedAndNamed()
    {
        QFETCH(int, reader);
        QTemporaryDir dir;
        const QString path = dir.filePath(Reader(reader) == Reader::TubeTypesRead || Reader(reader) == Reader::TubeTypesAppend
                                              ? QStringLiteral("tube-types.log")
                                              : QStringLiteral("file"));
        QVERIFY(makePipe(path));
        QStringList logged;
        setSystemLogSink([&logged](const QString &line) { logged.append(line); });
        const auto named = [&path](const QString &text) { return text.contains(path) && text.contains(kPipe); };
        QString said;
        switch (Reader(reader)) {
        case Reader::SettingsRead: {
            const IniFile settings(path);
            QCOMPARE(settings.value(QStringLiteral("window/historyFilter"), 7).toInt(), 7);
            QVERIFY(settings.problem().contains(kPipe));
            said = logged.join(u'\n');
            break;
        }
        case Reader::SettingsWrite:
            QVERIFY(!writeShopDetails({QStringLiteral("Shop"), QString(), QString()}, path));
            QCOMPARE(readShopDetails(path).name, QString());
            said = logged.join(u'\n');
            break;
        case Reader::Store: {
            AppError error;
            QVERIFY(!DataStore::open(path, &error));
            said = error.description + u' ' + error.failureReason;
            QVERIFY2(error.failureReason.contains(kPipe), qPrintable(said));
            break;
        }
        case Reader::Profile: {
            const ProfileRead read = readProfileFile(path);
            QVERIFY(!read.profile);
            said = read.error;
            break;
        }
        case Reader::TubeTypesRead:
            // Nothing to say: the report names no types.
            QCOMPARE(tubetypelog::lastOf(path, 12345), std::nullopt);
            break;
        case Reader::TubeTypesAppend:
            said = tubetypelog::keep(dir.path(), 12345, {1, 1, 1, 1}).value_or(QString());
            break;
        }
        setSystemLogSink({});
        if (Reader(reader) != Reader::TubeTypesRead)
            QVERIFY2(named(said), qPrintable(said));
        QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile()); // left as it was
    }

    // A lock path holding what no lock file is (a pipe, a link to a device, a huge file) is
    // refused at once with its path: the history's lock, and the one QSettings takes beside the
    // settings file when it writes (a quit saving the window's place would wait on it forever).
    void aLockThatIsNotALockFileIsRefused_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        for (const char *lock : {"history", "settings"}) {
            QTest::addRow("%s lock, named pipe", lock) << lock << "fifo" << "it is a named pipe (FIFO), not a regular file";
            QTest::addRow("%s lock, link to /dev/zero", lock) << lock << "zero" << "it is a device, not a regular file";
            QTest::addRow("%s lock, 1.5 GB", lock) << lock << "huge" << "it holds 1610612736 bytes, more than a lock file can";
        }
    }
    void aLockThatIsNotALockFileIsRefused()
    {
        QFETCH(QString, lock);
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("file"));
        const QString lockPath = file + QStringLiteral(".lock");
        const QByteArray name = QFile::encodeName(lockPath);
        if (kind == QLatin1String("fifo"))
            QVERIFY(makePipe(lockPath));
        else if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), lockPath));
        else
            QVERIFY(QFile(lockPath).open(QIODevice::WriteOnly) && ::truncate(name.constData(), 1610612736) == 0);
        QString problem;
        if (lock == QLatin1String("history")) {
            FileLock held(lockPath);
            QVERIFY(!held.lock(1000));
            problem = held.error();
        } else {
            IniFile settings(file);
            settings.setValue(QStringLiteral("window/historyFilter"), 3);
            QVERIFY(!settings.sync());
            problem = settings.problem();
        }
        QVERIFY2(problem.contains(lockPath) && problem.contains(said), qPrintable(problem));
        QVERIFY(!QFileInfo(file).exists());
    }

    // The window starts and quits at once with a pipe in place of the settings file's lock.
    void quitDoesNotWaitOnAPipedSettingsLock()
    {
        AppHarness h;
        const QString lock = h.homeFile(QStringLiteral(".config/Halvorix/Halvorix.conf.lock"));
        QVERIFY(makePipe(lock));
        h.start();
        h.controller.reset(); // quitting keeps the window's size and place: not through the pipe
        const QString logged = h.systemLogLines.join(u'\n');
        QVERIFY2(logged.contains(lock) && logged.contains(kPipe), qPrintable(logged));
        QVERIFY(!QFileInfo(lock).isFile());
    }

    // The window starts, is used and quits with pipes in place of its settings file and its
    // tube-type log; the settings file is named in the system log, and the store when it is used.
    void theWindowIsNotHeldUp()
    {
        AppHarness h;
        const QString settings = h.homeFile(QStringLiteral(".config/Halvorix/Halvorix.conf"));
        const QString tubeTypes = h.homeFile(QStringLiteral(".local/share/Halvorix/tube-types.log"));
        const QString store = h.homeFile(QStringLiteral(".local/share/Halvorix/Halvorix.storedata"));
        for (const QString &path : {settings, tubeTypes, store})
            QVERIFY(makePipe(path));
        h.controller->setRestrictions(Restrictions::none());
        h.start();
        QVERIFY(h.connectModule());
        h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
        h.controller->device().doSave(h.button("btnSave").widget());
        QVERIFY(h.waitForRun());
        QCOMPARE(h.controller->applicationData().managedObjectContext(), nullptr);
        QVERIFY(!h.alerts.errors.isEmpty());
        QVERIFY(h.alerts.errors[0].description.contains(store) && h.alerts.errors[0].failureReason.contains(kPipe));
        h.controller.reset(); // quitting keeps the window's size and place: not in the pipe
        const QString logged = h.systemLogLines.join(u'\n');
        QVERIFY2(logged.contains(settings) && logged.contains(kPipe), qPrintable(logged));
        for (const QString &path : {settings, tubeTypes, store})
            QVERIFY(!QFileInfo(path).isFile());
    }

    // The tube-type log is read from its end: a gigabyte before the last line costs nothing, and
    // the serial's newest line is the one taken, in flat memory.
    void theTubeTypeLogIsReadFromItsEnd()
    {
        QTemporaryDir dir;
        const QString path = tubetypelog::path(dir.path());
        {
            QFile log(path);
            QVERIFY(log.open(QIODevice::WriteOnly));
            QVERIFY(log.resize(qint64(1) << 30)); // sparse: a gigabyte of zero bytes, no line end
        }
        const QDateTime time = QDateTime::currentDateTimeUtc();
        QVERIFY(tubetypelog::append(path, 12345, {1, 2, 3, 4}, time));
        QVERIFY(tubetypelog::append(path, 777, {4, 4, 4, 4}, time));
        QVERIFY(tubetypelog::append(path, 12345, {2, 2, 1, 1}, time));
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        QCOMPARE(tubetypelog::lastOf(path, 12345), std::optional<TubeTypes>(TubeTypes{2, 2, 1, 1}));
        QCOMPARE(tubetypelog::lastOf(path, 777), std::optional<TubeTypes>(TubeTypes{4, 4, 4, 4}));
        QCOMPARE(tubetypelog::lastOf(path, 1), std::nullopt);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 50 * 1024, qPrintable(QString::number(after.ru_maxrss)));
    }
};

QTEST_MAIN(TestNamedPipes)
#include "test_named_pipes.moc"
