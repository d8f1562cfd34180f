// A second start of the program brings the running window forward instead of opening another:
// through the local socket named after the lock, and end to end with the program itself.
#include "app/RunningInstance.h"
#include "base/ProcessSafety.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtConcurrent>
#include <QtTest>

class SecondStartTest : public QObject
{
    Q_OBJECT
private slots:
    void aSecondStartRaisesTheWindow()
    {
        QTemporaryDir dir;
        const QString lockPath = dir.filePath(QStringLiteral(".halvorix.lock"));
        QWidget window;
        window.showMinimized();
        auto *server = new InstanceServer(&window, lockPath);
        QVERIFY(server->isListening());
        QSignalSpy raised(server, &InstanceServer::raised);

        // The second start waits for its answer: it runs beside the window's event loop.
        QFuture<bool> asked = QtConcurrent::run([lockPath] { return raiseRunningInstance(lockPath); });
        QVERIFY(AppHarness::waitUntil([&] { return asked.isFinished(); }, 10000));
        QVERIFY(asked.result());
        QCOMPARE(raised.size(), 1);
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));

        // Another lock's name reaches nobody.
        QVERIFY(!raiseRunningInstance(dir.filePath(QStringLiteral("other.lock")), 200));

        // Only this user may ask, and the socket goes with the server.
        const QFileInfo socket(QDir::tempPath() + u'/' + instanceServerName(lockPath));
        QCOMPARE(socket.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        delete server;
        QVERIFY(!QFileInfo::exists(socket.filePath()));
        QVERIFY(!raiseRunningInstance(lockPath, 200));
    }

    void theProgramStartedAgainSaysItRaisedTheFirst()
    {
        AppHarness h; // a scratch home folder
        InstanceLock lock(h.homeFile(QStringLiteral(".halvorix.lock")));
        QVERIFY(lock.tryLock());
        QWidget window;
        auto *server = new InstanceServer(&window, lock.path());
        QSignalSpy raised(server, &InstanceServer::raised);

        QProcess second;
        second.start(QStringLiteral(HALVORIX_APP_PATH), {});
        QVERIFY(AppHarness::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        QCOMPARE(second.exitCode(), 1); // refused, as before
        QVERIFY2(said.contains(QStringLiteral("Another Halvorix program is running")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("its window has been brought to the front")), qPrintable(said));
        QCOMPARE(raised.size(), 1);
    }
};

QTEST_MAIN(SecondStartTest)
#include "test_second_start.moc"
