// The program under conditions that used to lose or misprogram data: a second copy on the same
// account, no home folder, a full disk at start-up, line noise in a dump, endless output, a
// module that cannot be read back after a write, and another module read after a named one.
#include "base/ProcessSafety.h"
#include "history/HistoryRecord.h"
#include "support/AppHarness.h"

#include <QProcess>
#include <QtTest>
#include <sys/resource.h>

namespace {

// Starts the installed-layout program in a scratch home; it stays until stopped.
std::unique_ptr<QProcess> startProgram(const QProcessEnvironment &environment)
{
    // The caller owns the process. QProcess kills a running child in its destructor, so a test
    // that returns early on a failed check leaves no program behind.
    auto program = std::make_unique<QProcess>();
    program->setProcessEnvironment(environment);
    program->setProcessChannelMode(QProcess::MergedChannels);
    program->start(QStringLiteral(HALVORIX_APP_PATH), {});
    return program;
}

QProcessEnvironment programEnvironment(const QString &home)
{
    // The inserts come after the copy and replace inherited values. XDG_DATA_HOME is set as well
    // as HOME because an inherited one could lead the program out of the scratch folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HALVORIX_PK2CMD"), QStringLiteral(HALVORIX_SIM_PATH));
    return env;
}

// Waits until the program has printed the text (it then waits in its alert).
bool printed(QProcess &program, const QByteArray &text, QByteArray *all)
{
    // Output piles up in the caller's buffer and the whole of it is searched, so a message split
    // over two reads is still found. A buffer passed again also matches text from an earlier call.
    return AppHarness::waitUntil([&] {
        *all += program.readAll();
        return all->contains(text);
    }, 15000);
}

void stop(QProcess &program)
{
    program.kill();
    program.waitForFinished(5000);
}

} // namespace

class HostileConditionsTest : public QObject
{
    Q_OBJECT
private slots:
    void aSecondProgramOnTheSameAccountDoesNotStart()
    {
        // Declared before the processes and so destroyed after them: the folder goes away only
        // once both programs have ended.
        QTemporaryDir home;
        const QProcessEnvironment env = programEnvironment(home.path());
        auto first = startProgram(env);
        QVERIFY(AppHarness::waitUntil([&] { return QFile::exists(home.filePath("halvorix.hex")); }, 15000));
        QTest::qWait(300);
        const QByteArray hex = [&] {
            QFile f(home.filePath("halvorix.hex"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        auto second = startProgram(env);
        QByteArray said;
        QVERIFY2(printed(*second, "Another Halvorix program is running for this account", &said), said.constData());
        QVERIFY(said.contains(QByteArray("process ") + QByteArray::number(first->processId())));
        // The first brings its window forward and the second says so.
        QVERIFY2(printed(*second, "its window has been brought to the front", &said), said.constData());
        QFile f(home.filePath("halvorix.hex"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), hex); // the first program's file is untouched
        stop(*second);
        QCOMPARE(first->state(), QProcess::Running);
        stop(*first);
    }

    void withoutAHomeFolderNothingIsWritten()
    {
        QTemporaryDir scratch;
        QProcessEnvironment env = programEnvironment(scratch.path());
        env.remove(QStringLiteral("HOME"));
        // With no home, a path built from an empty prefix would land in the root folder. Files
        // already there would prove nothing, so the check below runs only when neither existed
        // beforehand.
        const bool rootFilesBefore = QFile::exists("/halvorix.hex") || QFile::exists("/halvorix.txt");
        auto program = startProgram(env);
        QByteArray said;
        QVERIFY2(printed(*program, "The home folder is not set", &said), said.constData());
        stop(*program);
        if (!rootFilesBefore) {
            QVERIFY(!QFile::exists("/halvorix.hex"));
            QVERIFY(!QFile::exists("/halvorix.txt"));
        }
    }

    void aFullDiskAtStartUpKeepsTheHexFileAndSaysWhy()
    {
        AppHarness h;
        const QByteArray previous("the hex file as it was before this start");
        h.writeHomeFile(QStringLiteral("halvorix.hex"), previous);
        h.writeHomeFile(QStringLiteral("halvorix.txt"), QByteArray(kDefaultRecord));
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write fails with EFBIG instead, the source of the "File too large"
        // text expected below.
        ignoreFileSizeSignal();
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit tight = old;
        // Only the soft limit is lowered; the hard one stays, so an unprivileged process can raise
        // the limit again afterwards.
        tight.rlim_cur = 8; // smaller than any probe text
        setrlimit(RLIMIT_FSIZE, &tight);
        h.start();
        // The limit covers every file the test process writes, so it is lifted before any check
        // can return early.
        setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(h.alerts.asked.size(), 1);
        QCOMPARE(h.alerts.asked[0].title, QStringLiteral("Error"));
        QVERIFY(h.alerts.asked[0].message.startsWith(QStringLiteral("Failed opening the app, loading(0): loading from file ")));
        QVERIFY2(h.alerts.asked[0].informativeText.contains(QStringLiteral("File too large")),
                 qPrintable(h.alerts.asked[0].informativeText));
        QCOMPARE(h.readHomeFile(QStringLiteral("halvorix.hex")), previous);
        QCOMPARE(h.quitRequests, 1);
    }

    // A read that the window cannot take whole changes nothing it shows or holds.
    void unreadableOutputChangesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("line noise in a value")
            << "noisy" << "Could not read the module: the programmer's output has an unreadable value at 0038";
        QTest::newRow("endless output")
            << "endless" << "Could not read the module: the programmer printed far more than a dump";
        QTest::newRow("noise around a success line")
            << "garbage" << "Could not read the module: the programmer printed something unreadable";
    }
    void unreadableOutputChangesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        HalvorixAppDelegate &c = *h.controller;
        const EepromImage before = c.session().knowledge().image();
        const QString total = h.field("txtTotal").stringValue();
        AppHarness::setFault(fault);
        c.link().sleuth(nullptr);
        QVERIFY(h.waitForRun(20000));
        AppHarness::setFault({});
        QCOMPARE(c.feedback().txtMessage.stringValue(), message);
        QCOMPARE(h.field("txtTotal").stringValue(), total);
        QVERIFY(c.session().knowledge().image() == before);
        QVERIFY(c.session().runs().output().size() <= 1024 * 1024 + 4096);
    }

    void aWriteThatCannotBeReadBackGivesTheControlsBack()
    {
        AppHarness h;
        h.controller->setRestrictions(Restrictions::none());
        h.start();
        QVERIFY(h.connectModule());
        HalvorixAppDelegate &c = *h.controller;
        c.session().runLimits().readBackMs = 1500;
        h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
        c.device().doSave(h.button("btnSave").widget());
        QVERIFY(h.waitForRun()); // the write
        AppHarness::setFault(QStringLiteral("vdd-error"));
        QVERIFY(AppHarness::waitUntil([&] { return c.session().runs().state() == RunState::Idle; }, 20000));
        AppHarness::setFault({});
        QVERIFY2(c.feedback().txtMessage.stringValue().startsWith(
                     QStringLiteral("The module was written but could not be read back: VDD Error detected.")),
                 qPrintable(c.feedback().txtMessage.stringValue()));
        QVERIFY(h.button("btnSave").isEnabled());
        const auto calls = h.programmerCalls().size();
        for (int tick = 0; tick < 8; ++tick)
            c.session().readBack().tick();
        QCOMPARE(h.programmerCalls().size(), calls); // the retries are over
    }

    void anotherModuleDoesNotKeepTheNameOfTheLast()
    {
        AppHarness h;
        h.writeHomeFile(QStringLiteral("halvorix.txt"),
                        QByteArray("2026-12-01 10:00:00 +0000|12345|3|Studio|n|30|30|30|30|25|25|25|25|10|100|1|50|0|0|0|0|0|0|0\n")
                            + kDefaultRecord);
        h.start();
        QVERIFY(h.connectModule());
        HalvorixAppDelegate &c = *h.controller;
        QCOMPARE(h.field("txtAmpName").stringValue(), QStringLiteral("Studio"));

        // The same module read again keeps a name typed but not yet saved.
        h.field("txtAmpName").setStringValue(QStringLiteral("typed"));
        c.history().doRefresh2(nullptr);
        QCOMPARE(h.field("txtAmpName").stringValue(), QStringLiteral("Studio"));
        h.field("txtAmpName").setStringValue(QStringLiteral("typed"));
        QVERIFY(h.connectModule());
        QCOMPARE(h.field("txtAmpName").stringValue(), QStringLiteral("Studio"));

        // Another serial with no record of its own gets no name.
        QByteArray module = h.moduleBytes();
        module[0x1C] = char(quint8(module[0x1C]) + 1);
        h.setModuleBytes(module);
        QVERIFY(h.connectModule());
        QCOMPARE(h.field("txtSerial").stringValue(), QStringLiteral("12346"));
        QCOMPARE(h.field("txtAmpName").stringValue(), QString());
    }
};

QTEST_MAIN(HostileConditionsTest)
#include "test_hostile_conditions.moc"
