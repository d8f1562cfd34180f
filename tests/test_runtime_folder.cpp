// The runtime folder a program gives itself outside a desktop session: made private to the
// user, mended when its mode is too open, refused when it is not the user's own folder, and
// never put in place of one the session set.
#include "base/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestRuntimeFolder : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        saved_ = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
    }
    void cleanup() { qputenv("XDG_RUNTIME_DIR", saved_); }

    void folders_data()
    {
        QTest::addColumn<QString>("before"); // what is in the folder's place beforehand
        QTest::addColumn<bool>("provided");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("a folder open to all") << "open folder" << true;
        QTest::newRow("a link to another folder") << "link" << false;
        QTest::newRow("a file") << "file" << false;
    }
    void folders()
    {
        QFETCH(QString, before);
        QFETCH(bool, provided);
        QTemporaryDir scratch;
        const QString folder = scratch.filePath("runtime-tech");
        if (before == "open folder") {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7777)));
        } else if (before == "link") {
            QVERIFY(QDir().mkdir(scratch.filePath("elsewhere")));
            QVERIFY(QFile::link(scratch.filePath("elsewhere"), folder));
        } else if (before == "file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(provideRuntimeFolder(folder), provided);
        QCOMPARE(qEnvironmentVariable("XDG_RUNTIME_DIR"), provided ? folder : QString());
        if (provided)
            QCOMPARE(QFileInfo(folder).permissions() & QFile::Permissions(0x7077), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void theSessionsFolderStays()
    {
        qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
        QTemporaryDir scratch;
        QVERIFY(!provideRuntimeFolder(scratch.filePath("runtime-tech")));
        QCOMPARE(qEnvironmentVariable("XDG_RUNTIME_DIR"), "/run/user/4242");
        QVERIFY(!QFileInfo::exists(scratch.filePath("runtime-tech")));
    }

private:
    QByteArray saved_;
};

QTEST_APPLESS_MAIN(TestRuntimeFolder)
#include "test_runtime_folder.moc"
