// Verification, backups and checked restores in the real window against the simulated module:
// every write's read-back is compared with what was sent, every read and send is kept, and a
// restore says what it will change before it writes.
#include "support/AppHarness.h"

#include "controller/BackupsWindow.h"
#include "controller/ModuleLink.h"
#include "controller/RunFeedback.h"
#include "controller/Safeguards.h"
#include "eeprom/HexWriter.h"
#include "session/Backups.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QString kHistory = QStringLiteral("halvorix.txt");

struct Connected {
    AppHarness h;
    HalvorixAppDelegate &c = *h.controller;
    Connected()
    {
        h.controller->setRestrictions(Restrictions::none());
        h.start();
        if (!h.connectModule())
            qFatal("connect failed");
    }
    ModuleSession &session() { return c.session(); }
    QString backupsDir() const { return h.homeFile(QStringLiteral(".local/share/Halvorix/backups/12345")); }
    QStringList backups() const { return QDir(backupsDir()).entryList(QDir::Files, QDir::Name); }
    int writeRuns() const
    {
        int n = 0;
        for (const QStringList &call : h.programmerCalls())
            n += call.contains(QStringLiteral("-ME"));
        return n;
    }
    // Waits until the last write's check has ended.
    bool checked()
    {
        return AppHarness::waitUntil([&] {
            const auto &check = session().backupsAndLog().lastCheck();
            return check && check->result != WriteCheck::Pending;
        }, 15000);
    }
    QString verifyText() const { return c.safeguards().verifyLabel()->text(); }
    QByteArray logText() const { return h.readHomeFile(QStringLiteral(".local/share/Halvorix/verification.log")); }
    void save(const QString &bcap)
    {
        h.field("txtBCAP1").setStringValue(bcap);
        c.device().doSave(h.button("btnSave").widget());
    }
};

} // namespace

class TestWritePath : public QObject
{
    Q_OBJECT
private slots:
    // A good write, a counter that ran on by one, and a counter reset that reads back 0 all
    // verify; the status texts stay the program's own.
    void goodWritesVerify_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("reset");
        QTest::newRow("save") << QString() << false;
        QTest::newRow("save, hours ran on") << QStringLiteral("counter-advance") << false;
        QTest::newRow("reset fault counter 1") << QString() << true;
    }
    void goodWritesVerify()
    {
        QFETCH(QString, fault);
        QFETCH(bool, reset);
        Connected t;
        AppHarness::setFault(fault);
        if (reset)
            t.c.device().resetCounter(eeprom::Counter::T1);
        else
            t.save(QStringLiteral("40"));
        // "Written" only once the programming run has ended.
        QCOMPARE(t.verifyText(), QStringLiteral("Writing to the module\u2026"));
        QVERIFY(AppHarness::waitUntil([&] { return t.session().runs().state() == RunState::WaitingToReadBack; }));
        QCOMPARE(t.verifyText(), QStringLiteral("Written, not verified yet"));
        QVERIFY(t.checked());
        const WriteCheck &check = *t.session().backupsAndLog().lastCheck();
        QVERIFY2(check.result == WriteCheck::Verified, qPrintable(describeReadBack(check.differences) + check.reason));
        QVERIFY(t.verifyText().startsWith(QStringLiteral("Written and verified at ")));
        QCOMPARE(t.c.feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
        QCOMPARE(t.c.feedback().txtStatus.stringValue(), QStringLiteral("Connected"));
        QCOMPARE(t.h.alerts.asked.size(), reset ? 1 : 0); // only the reset's own question
        if (reset)
            QCOMPARE(quint8(t.h.moduleBytes()[0x6A]), 0);
        // The write's pending line, then its outcome.
        const QList<QByteArray> lines = t.logText().trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.first().contains("\tpending\t"));
        const QList<QByteArray> fields = lines.last().split('\t');
        QCOMPARE(fields.value(1), QByteArray("12345"));
        QCOMPARE(fields.value(3), reset ? QByteArray("Resetting Fault on Tube 1") : QByteArray("Settings"));
        QCOMPARE(fields.value(4), QByteArray("verified"));
        QCOMPARE(t.c.safeguards().markFor(0), QString());
    }

    // A module that stores one cell wrongly but reports success is caught: the field named, an
    // alert, never a plain success, and the history record marked.
    // A write whose read-back the technician stopped or left by Disconnect is said to be not
    // read back; the next reset reads the module first and keeps both, and one that reads first
    // and is stopped sends nothing. A Connect between them makes the module known again.
    void aWriteNotReadBackIsSaidAndReadFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Stop, then a reset") << "stop";
        QTest::newRow("Disconnect, Connect, then a reset") << "disconnect";
        QTest::newRow("Stop, then a reset stopped while reading first") << "stop read first";
        QTest::newRow("Stop, then a reset whose read first finds no module") << "read error";
    }
    void aWriteNotReadBackIsSaidAndReadFirst()
    {
        QFETCH(QString, how);
        Connected t;
        QByteArray module = t.h.moduleBytes();
        module[0x6A] = 1;
        module[0x6C] = 2;
        t.h.setModuleBytes(module);
        QVERIFY(t.h.connectModule());
        t.h.alerts.answers = {1, 1};
        t.c.device().resetCounter(eeprom::Counter::T1);
        QVERIFY(AppHarness::waitUntil([&] { return t.session().runs().state() == RunState::WaitingToReadBack; }));
        const QString notReadBack = QStringLiteral("Written, not read back: the next write reads the module first");
        if (how == u"disconnect") {
            t.c.link().doDisconnect(nullptr);
            QCOMPARE(t.verifyText(), notReadBack);
            QVERIFY(t.h.connectModule());
            QCOMPARE(t.verifyText(), QStringLiteral("Not verified: the read-back was called off"));
        } else {
            t.c.feedback().stopFromIndicator(nullptr);
            QCOMPARE(t.verifyText(), notReadBack);
        }
        QCOMPARE(t.h.moduleBytes().at(0x6A), char(0));

        if (how == u"read error")
            AppHarness::setFault(QStringLiteral("read-error"));
        t.c.device().resetCounter(eeprom::Counter::T3);
        if (how == u"stop read first" || how == u"read error") {
            QCOMPARE(t.session().runs().state(), RunState::Reading);
            if (how == u"stop read first")
                t.c.feedback().stopFromIndicator(nullptr);
            QVERIFY(AppHarness::waitUntil([&] { return !t.c.writes().updating(); }));
            AppHarness::setFault({});
            QVERIFY2(t.h.alerts.messages().last().contains(QStringLiteral("Nothing was sent")),
                     qPrintable(t.h.alerts.messages().last()));
            // The message says how the read ended, not the update that did not happen.
            const QString message = t.c.feedback().txtMessage.stringValue();
            QVERIFY2(message != QStringLiteral("Updating Device"), qPrintable(message));
            if (how == u"read error")
                QCOMPARE(message, QStringLiteral("Could not read the module: Read Error"));
            QCOMPARE(t.writeRuns(), 1);
            QCOMPARE(t.h.moduleBytes().at(0x6C), char(2));
            return;
        }
        QVERIFY(AppHarness::waitUntil([&] { return t.writeRuns() == 2; }));
        QVERIFY(t.checked());
        QVERIFY2(t.verifyText().startsWith(QStringLiteral("Written and verified at ")), qPrintable(t.verifyText()));
        QCOMPARE(t.h.moduleBytes().at(0x6A), char(0));
        QCOMPARE(t.h.moduleBytes().at(0x6C), char(0));
    }

    void aMiswriteIsCaught()
    {
        Connected t;
        AppHarness::setFault(QStringLiteral("miswrite"));
        t.save(QStringLiteral("40"));
        QVERIFY(t.checked());
        const WriteCheck &check = *t.session().backupsAndLog().lastCheck();
        QCOMPARE(check.result, WriteCheck::Failed);
        QCOMPARE(check.differences.size(), 1);
        QCOMPARE(check.differences[0], (FieldDifference{QStringLiteral("Bias current with audio, tube 1"),
                                                        QStringLiteral("40 mA"), QStringLiteral("41 mA")}));
        QVERIFY(t.verifyText().startsWith(QStringLiteral("Verify failed")));
        QCOMPARE(t.h.alerts.asked.size(), 1);
        QCOMPARE(t.h.alerts.asked[0].title, QStringLiteral("Halvorix - Verify failed"));
        QVERIFY(t.h.alerts.asked[0].informativeText.contains(
            QStringLiteral("Bias current with audio, tube 1: sent 40 mA, the module holds 41 mA")));
        QVERIFY(t.logText().contains("\tverify failed\tBias current with audio, tube 1: sent 40 mA, module holds 41 mA"));
        t.c.history().loadFromRecord(0);
        QCOMPARE(t.c.safeguards().markFor(0), QStringLiteral("Verify failed"));
        QCOMPARE(t.c.safeguards().markFor(1), QString());
    }

    // A read is kept once; a read of the same cells is not kept again; a send always is.
    void readsAndSendsAreKept()
    {
        Connected t;
        QCOMPARE(t.backups().size(), 1);
        QVERIFY(t.backups()[0].endsWith(QStringLiteral("Z-read.hex")));
        QCOMPARE(t.h.readHomeFile(QStringLiteral(".local/share/Halvorix/backups/12345/") + t.backups()[0]),
                 eeprom::hexText(*t.session().knowledge().lastRead()).toUtf8());
        QVERIFY(t.h.connectModule());
        QCOMPARE(t.backups().size(), 1);
        // The kept copy removed, or changed to other cells, is not taken for the module's.
        QVERIFY(QFile::remove(t.backupsDir() + u'/' + t.backups()[0]));
        QVERIFY(t.h.connectModule());
        QCOMPARE(t.backups().size(), 1);
        {
            EepromImage other = *t.session().knowledge().lastRead();
            other[0x6A] ^= 1;
            QFile kept(t.backupsDir() + u'/' + t.backups()[0]);
            QVERIFY(kept.open(QIODevice::ReadWrite | QIODevice::Truncate));
            QVERIFY(kept.write(eeprom::hexText(other).toUtf8()) > 0);
            QVERIFY(kept.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        QVERIFY(t.h.connectModule());
        QCOMPARE(t.backups().size(), 2);
        t.save(QStringLiteral("35"));
        QVERIFY(t.checked());
        QCOMPARE(t.backups().size(), 3); // the send; its read-back is the same cells
        QCOMPARE(t.session().backupsAndLog().backups().list(12345).first().kind, QStringLiteral("sent"));
        QVERIFY(t.h.systemLogLines.filter(QStringLiteral("Backup")).isEmpty());
    }

    // A backup goes back through the ordinary write: history record, hex file, programming,
    // read-back and its verification; the module then holds the file's cells byte for byte.
    void aBackupIsWrittenBack()
    {
        Connected t;
        const QString original = t.session().backupsAndLog().backups().list(12345).first().path;
        QFile file(original);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        t.save(QStringLiteral("40"));
        QVERIFY(t.checked());

        BackupsWindow *window = t.c.safeguards().showBackups();
        QCOMPARE(window->list()->topLevelItemCount(), 2);
        QCOMPARE(window->list()->topLevelItem(0)->text(1), QStringLiteral("sent"));
        QVERIFY(window->list()->topLevelItem(0)->text(2).contains(QStringLiteral("Bias current with audio, tube 1")));
        window->list()->setCurrentItem(window->list()->topLevelItem(1));
        window->compareSelected();
        QVERIFY(window->comparison()->toPlainText().contains(QStringLiteral("Bias current with audio, tube 1 (and its copies): 40 mA \u2192 30 mA")));

        const int runs = t.writeRuns();
        window->writeSelected();
        QCOMPARE(t.h.alerts.asked.size(), 1);
        QCOMPARE(t.h.alerts.asked[0].title, QStringLiteral("Halvorix - Restore"));
        QVERIFY(t.h.alerts.asked[0].informativeText.contains(QStringLiteral("Bias current with audio, tube 1 (and its copies): 40 mA \u2192 30 mA")));
        QVERIFY(AppHarness::waitUntil([&] { return t.writeRuns() == runs + 1; }));
        QCOMPARE(t.h.readHomeFile(QStringLiteral("halvorix.hex")), text);
        const QString name = QFileInfo(original).fileName();
        const QString time = QDateTime::fromString(name.left(16), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(QString::fromUtf8(t.h.readHomeFile(kHistory)).section(u'|', 4, 4),
                 QStringLiteral("Restoring backup ") + time);
        QVERIFY(t.checked());
        QCOMPARE(t.session().backupsAndLog().lastCheck()->result, WriteCheck::Verified);
        const auto fromFile = readBackupFile(original);
        QVERIFY(fromFile.image);
        const QByteArray module = t.h.moduleBytes();
        QCOMPARE(module.size(), 128);
        for (int cell = 0; cell < 128; ++cell)
            QCOMPARE(quint8(module[cell]), quint8((*fromFile.image)[cell]));
    }

    // Module > Backups: written back, the module keeps its running counters unless "Running
    // counters go back too" is ticked; the comparison and the question before the write follow
    // the choice, and the module then holds what was shown.
    void aBackupKeepsOrRollsBackTheCounters_data()
    {
        QTest::addColumn<bool>("rollBack");
        QTest::newRow("kept (default)") << false;
        QTest::newRow("rolled back") << true;
    }
    void aBackupKeepsOrRollsBackTheCounters()
    {
        QFETCH(bool, rollBack);
        Connected t;
        const quint8 faultsThen = quint8(t.h.moduleBytes()[0x6A]);
        QByteArray module = t.h.moduleBytes();
        module[0x6A] = char(faultsThen + 1); // a fault counted since the backup
        t.h.setModuleBytes(module);
        QVERIFY(t.h.connectModule());

        BackupsWindow *window = t.c.safeguards().showBackups();
        QCOMPARE(window->list()->topLevelItemCount(), 2);
        window->list()->setCurrentItem(window->list()->topLevelItem(1)); // the older read
        QVERIFY(!window->counterChoice()->isChecked());
        window->compareSelected();
        QCOMPARE(window->comparison()->toPlainText(), QStringLiteral("The backup holds what the module holds."));
        window->counterChoice()->setChecked(rollBack);
        const QString counterChange = QStringLiteral("Fault counter, tube 1: %1 \u2192 %2").arg(faultsThen + 1).arg(faultsThen);
        QCOMPARE(window->comparison()->toPlainText().contains(counterChange), rollBack);

        window->writeSelected();
        QCOMPARE(t.h.alerts.asked.size(), 1);
        const QString question = t.h.alerts.asked[0].informativeText;
        QVERIFY2(question.contains(counterChange) == rollBack, qPrintable(question));
        QVERIFY(t.checked());
        QCOMPARE(t.session().backupsAndLog().lastCheck()->result, WriteCheck::Verified);
        QCOMPARE(quint8(t.h.moduleBytes()[0x6A]), quint8(rollBack ? faultsThen : faultsThen + 1));
    }

    // A backup is checked as Save checks the window's settings: in the restricted editor a
    // hand-edited one is refused with the check's message and nothing is sent; a good one goes
    // back with the module's running counters kept.
    void backupsPassTheChecksOfSave_data()
    {
        QTest::addColumn<bool>("edited"); // idle bias 100 mA, fault time 50 s
        QTest::addColumn<QString>("message");
        // As Save, the last failing check speaks.
        QTest::newRow("hand-edited") << true
                                     << "Acceptable range for Fault Time (Seconds) is 1-10, please check your input.";
        QTest::newRow("good, counters older") << false << QString();
    }
    void backupsPassTheChecksOfSave()
    {
        QFETCH(bool, edited);
        QFETCH(QString, message);
        Connected t;
        t.c.setRestrictions(Restrictions::restricted());
        for (ComboBox *combo : t.h.tubeTypes())
            combo->selectItemAtIndex(1);
        EepromImage image = t.session().knowledge().image();
        const auto set = [&image](int cell, int value) {
            image[std::size_t(cell)] = std::uint32_t(value / 256);
            image[std::size_t(cell + 1)] = std::uint32_t(value % 256);
        };
        set(0x00, 35 * 4);
        set(0x39, 10); // total hours, low cells
        if (edited) {
            set(0x08, 100 * 4);
            set(0x14, 50 * 2);
        }
        const QString path = t.h.homeFile(QStringLiteral("old.hex"));
        t.h.writeHomeFile(QStringLiteral("old.hex"), eeprom::hexText(image).toUtf8());
        const QByteArray moduleBefore = t.h.moduleBytes();
        const QByteArray history = t.h.readHomeFile(kHistory);
        const int runs = t.writeRuns();

        const bool sent = t.c.safeguards().restoreBackup(path);
        QCOMPARE(sent, message.isEmpty());
        if (!message.isEmpty()) {
            QCOMPARE(t.h.alerts.messages(), QStringList{message});
            QCOMPARE(t.writeRuns(), runs);
            QCOMPARE(t.h.moduleBytes(), moduleBefore);
            QCOMPARE(t.h.readHomeFile(kHistory), history);
            return;
        }
        const QString changes = t.h.alerts.asked.value(0).informativeText;
        QVERIFY2(changes.contains(QStringLiteral("Bias current with audio, tube 1")) && changes.contains(QStringLiteral("30 mA \u2192 35 mA")),
                 qPrintable(changes));
        QVERIFY(!changes.contains(QStringLiteral("Total service hours")));
        QVERIFY(t.checked());
        QCOMPARE(t.session().backupsAndLog().lastCheck()->result, WriteCheck::Verified);
        const QByteArray module = t.h.moduleBytes();
        QCOMPARE(quint8(module[0x01]), quint8(35 * 4));
        QCOMPARE(module.mid(0x38, 3), moduleBefore.mid(0x38, 3));
    }

    // Programmer > Advanced > Program from Hex File asks for the file through the presenter's
    // chooser and takes the same road: recorded, read back and verified, and the window shows
    // what the module now holds. The chooser starts next time in the folder chosen from.
    void programFromHexFileIsRecordedAndVerified()
    {
        Connected t;
        EepromImage image = t.session().knowledge().image();
        image[0x00] = 0;
        image[0x01] = 36 * 4;
        QDir().mkpath(t.h.homeFile(QStringLiteral("bench")));
        t.h.writeHomeFile(QStringLiteral("bench/amp 7.hex"), eeprom::hexText(image).toUtf8());
        QAction *program = t.h.window->findChild<QAction *>(QStringLiteral("actionProgramFromHex"));
        t.h.alerts.filesChosen = {t.h.homeFile(QStringLiteral("bench/amp 7.hex"))};
        program->trigger();
        QCOMPARE(t.h.alerts.filesAsked.value(0).folder, t.h.home.path());
        QVERIFY2(t.h.alerts.asked.value(0).message.contains(QStringLiteral("hex file amp 7.hex")),
                 qPrintable(t.h.alerts.asked.value(0).message));
        QVERIFY(t.checked());
        QCOMPARE(t.session().backupsAndLog().lastCheck()->result, WriteCheck::Verified);
        QCOMPARE(QString::fromUtf8(t.h.readHomeFile(kHistory)).section(u'|', 4, 5),
                 QStringLiteral("Programmed from hex file amp 7.hex|36"));
        QVERIFY(AppHarness::waitUntil([&] { return t.c.feedback().txtMessage.stringValue() == QStringLiteral("Connected"); }));
        QCOMPARE(t.h.field("txtBCAP1").stringValue(), QStringLiteral("36"));
        QCOMPARE(quint8(t.h.moduleBytes()[0x41]), quint8(36 * 4));

        const int runs = t.writeRuns();
        program->trigger(); // cancelled
        QCOMPARE(t.h.alerts.filesAsked.size(), 2);
        QCOMPARE(t.h.alerts.filesAsked.value(1).folder, t.h.homeFile(QStringLiteral("bench")));
        QCOMPARE(t.h.alerts.asked.size(), 1);
        QCOMPARE(t.writeRuns(), runs);
    }

    // Read into Hex File writes the whole device as the programmer does; Program from Hex File of
    // that file, after the module has changed, says in a line of its own that only the data
    // EEPROM is written, puts the module back and ends written and verified.
    void aReadOutIntoAHexFileProgramsBack()
    {
        Connected t;
        t.h.window->findChild<QAction *>(QStringLiteral("actionReadToHex"))->trigger();
        QVERIFY(AppHarness::waitUntil([&] { return !t.c.session().runs().isRunning(); }));
        const QByteArray readOut = t.h.readHomeFile(QStringLiteral("halvorix.hex"));
        QVERIFY2(readOut.startsWith(":020000040000FA\n"), readOut.left(100).constData());
        t.h.writeHomeFile(QStringLiteral("read-out.hex"), readOut); // the next write replaces halvorix.hex
        const QByteArray moduleBefore = t.h.moduleBytes();

        t.save(QStringLiteral("33"));
        QVERIFY(t.checked());
        QVERIFY(AppHarness::waitUntil([&] { return t.c.feedback().txtMessage.stringValue() == QStringLiteral("Connected"); }));
        QCOMPARE(quint8(t.h.moduleBytes()[0x01]), quint8(33 * 4));

        t.h.alerts.filesChosen = {t.h.homeFile(QStringLiteral("read-out.hex"))};
        t.h.window->findChild<QAction *>(QStringLiteral("actionProgramFromHex"))->trigger();
        QCOMPARE(t.h.alerts.asked.size(), 1);
        const QString question = t.h.alerts.asked[0].informativeText;
        QVERIFY2(question.contains(QStringLiteral("33 mA \u2192 30 mA")), qPrintable(question));
        QVERIFY2(question.split(u'\n').contains(
                     QStringLiteral("This file also holds program memory and configuration words; only the data EEPROM is written")),
                 qPrintable(question));
        QVERIFY(t.checked());
        QCOMPARE(t.session().backupsAndLog().lastCheck()->result, WriteCheck::Verified);
        QVERIFY2(t.verifyText().startsWith(QStringLiteral("Written and verified at ")), qPrintable(t.verifyText()));
        QCOMPARE(t.h.moduleBytes(), moduleBefore);
    }

    // A chosen file the strict reader refuses, or whose settings fail a check, is refused with
    // the message and nothing is sent or recorded.
    void aRefusedHexFileSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("checksum") << QByteArray(":0100000001FF\n:00000001FF\n")
                                  << QStringLiteral("The file %1 cannot be used: ");
        QTest::newRow("not hex") << QByteArray("First test # 12\n") << QStringLiteral("The file %1 cannot be used: ");
        QTest::newRow("fault time 50 s") << QByteArray() // the module's image with fault time 50 s
                                         << QStringLiteral("Acceptable range for Fault Time (Seconds) is 1-10, please check your input.");
    }
    void aRefusedHexFileSendsNothing()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        Connected t;
        EepromImage image = t.session().knowledge().image();
        image[0x14] = 0;
        image[0x15] = 50 * 2;
        const QString path = t.h.homeFile(QStringLiteral("chosen.hex"));
        t.h.writeHomeFile(QStringLiteral("chosen.hex"), text.isEmpty() ? eeprom::hexText(image).toUtf8() : text);
        const QByteArray moduleBefore = t.h.moduleBytes();
        const QByteArray history = t.h.readHomeFile(kHistory);
        const int runs = t.writeRuns();
        t.h.alerts.filesChosen = {path};
        t.h.window->findChild<QAction *>(QStringLiteral("actionProgramFromHex"))->trigger();
        QCOMPARE(t.h.alerts.asked.size(), 1);
        QVERIFY2(t.h.alerts.asked.first().message.startsWith(message.arg(path)), qPrintable(t.h.alerts.asked.first().message));
        QCOMPARE(t.writeRuns(), runs);
        QCOMPARE(t.h.moduleBytes(), moduleBefore);
        QCOMPARE(t.h.readHomeFile(kHistory), history);
        QVERIFY(!t.c.session().runs().isRunning());
    }

    // Before a module has been read there is nothing to compare the file with, nor counters to
    // keep: the file is refused and nothing runs.
    void aHexFileBeforeAnyReadSendsNothing()
    {
        AppHarness h;
        h.controller->setRestrictions(Restrictions::none());
        h.start();
        EepromImage image{};
        image[0x01] = 30 * 4;
        h.writeHomeFile(QStringLiteral("chosen.hex"), eeprom::hexText(image).toUtf8());
        h.alerts.filesChosen = {h.homeFile(QStringLiteral("chosen.hex"))};
        h.window->findChild<QAction *>(QStringLiteral("actionProgramFromHex"))->trigger();
        QCOMPARE(h.alerts.messages(),
                 QStringList{QStringLiteral("Connect to the module first: the hex file chosen.hex is compared with what "
                                            "the module holds before it is written.")});
        QVERIFY(!h.controller->session().runs().isRunning());
        QVERIFY(h.programmerCalls().isEmpty());
    }

    // A write whose program ended before its read-back (kill -9, power cut) left its pending line
    // only: after a restart its record is marked and the next read of the serial says so, once.
    void aWriteLeftWithoutOutcomeIsFoundAfterRestart()
    {
        AppHarness h;
        h.controller->setRestrictions(Restrictions::none());
        const QString record = QStringLiteral("2026-12-20 10:11:12 +0000|12345|3|Bench|Settings|35|30|30|30|25|25|25|25|10|100|1|50|1234|666|568|1|0|2|0\n");
        h.writeHomeFile(kHistory, record.toUtf8());
        QDir().mkpath(h.homeFile(QStringLiteral(".local/share/Halvorix")));
        h.writeHomeFile(QStringLiteral(".local/share/Halvorix/verification.log"),
                        "2026-12-20T10:11:12Z\t12345\t2026-12-20 10:11:12\tSettings\tpending\t\n");
        h.start();
        QVERIFY(h.connectModule());
        ModuleSession &session = h.controller->session();
        QVERIFY2(h.controller->safeguards().verifyLabel()->text().contains(QStringLiteral("was not verified")),
                 qPrintable(h.controller->safeguards().verifyLabel()->text()));
        h.controller->history().loadFromRecord(0);
        QCOMPARE(h.controller->safeguards().markFor(0), QStringLiteral("Not verified"));
        const QList<QByteArray> lines = h.readHomeFile(QStringLiteral(".local/share/Halvorix/verification.log")).trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().contains("\tnot verified\t"));
        // Said once: the next read finds the outcome logged.
        int found = 0;
        QObject::connect(&session.backupsAndLog(), &BackupsAndLog::unfinishedWriteFound, &session, [&found] { ++found; });
        QVERIFY(h.connectModule());
        QCOMPARE(found, 0);
    }

    // Another module's record is not written without a question that names both serials, and
    // its default answer sends nothing.
    void anotherSerialsRecordAsksAndCancelSendsNothing()
    {
        Connected t;
        t.h.writeHomeFile(kHistory, "2020-02-03 04:05:06 +0000|999|3|Other|old|40|40|40|40|20|20|20|20|12|150|3|60|0|0|0|0|0|0|0\n"
                                        + t.h.readHomeFile(kHistory));
        t.c.history().loadFromRecord(0);
        t.c.history().tableView.selectRow(0);
        const QByteArray history = t.h.readHomeFile(kHistory);
        const QByteArray hex = t.h.readHomeFile(QStringLiteral("halvorix.hex"));
        const int calls = int(t.h.programmerCalls().size());

        t.c.history().doRestore(t.c.history().btnRestore.widget()); // the recorded alerts take the default answer
        QCOMPARE(t.h.alerts.asked.size(), 1);
        const AlertRequest &asked = t.h.alerts.asked[0];
        QVERIFY(asked.message.contains(QStringLiteral("from module 999")));
        QVERIFY(asked.message.contains(QStringLiteral("connected module is 12345")));
        QCOMPARE(asked.defaultButton, QStringLiteral("Don't Write"));
        QVERIFY(asked.informativeText.contains(QStringLiteral("Fault time: 1 s \u2192 3 s")));
        QCOMPARE(t.h.programmerCalls().size(), calls);
        QCOMPARE(t.h.readHomeFile(kHistory), history);
        QCOMPARE(t.h.readHomeFile(QStringLiteral("halvorix.hex")), hex);
        QCOMPARE(t.c.feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
        QVERIFY(!t.session().backupsAndLog().lastCheck());
    }

    // Every bad backup is refused with the file and its first fault named, and never sent.
    void badBackupsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("fault");
        const QByteArray good = eeprom::hexText(EepromImage{}).toLatin1();
        QByteArray edited = good;
        edited[10] = '7';
        QTest::newRow("edited by hand") << edited << "line 1: checksum error";
        QTest::newRow("truncated") << good.left(300) << "line 7: a record of";
        QTest::newRow("not Intel HEX") << QByteArray("hello\n") << "line 1: not an Intel HEX record";
        QTest::newRow("another device") << QByteArray(":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\n")
                                        << "line 2: the file does not give cells 0x00-0x7F";
        QTest::newRow("checksum") << good.left(good.size() - 1) + "0" << "line 16: checksum error";
        QTest::newRow("missing") << QByteArray() << "No such file";
    }
    void badBackupsAreRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, fault);
        Connected t;
        const QString path = t.h.homeFile(QStringLiteral("bad.hex"));
        if (QTest::currentDataTag() != QByteArrayLiteral("missing"))
            t.h.writeHomeFile(QStringLiteral("bad.hex"), text);
        const QByteArray hex = t.h.readHomeFile(QStringLiteral("halvorix.hex"));
        const QByteArray history = t.h.readHomeFile(kHistory);

        QVERIFY(!t.c.safeguards().restoreBackup(path));
        QCOMPARE(t.h.alerts.asked.size(), 1);
        const QString message = t.h.alerts.asked[0].message;
        QVERIFY2(message.startsWith(QStringLiteral("The backup %1 cannot be used: ").arg(path)), qPrintable(message));
        QVERIFY2(message.contains(fault), qPrintable(message));
        QCOMPARE(t.writeRuns(), 0);
        QCOMPARE(t.h.readHomeFile(QStringLiteral("halvorix.hex")), hex);
        QCOMPARE(t.h.readHomeFile(kHistory), history);
    }

    // A backups folder that cannot be made is said once, in the window and (from diagnostic
    // level 1) the system log, and reads and writes go on.
    void aBackupProblemIsSaidOnceAndStopsNothing()
    {
        AppHarness h;
        h.controller->setDiagnosticLevels({1, 0});
        h.controller->setRestrictions(Restrictions::none());
        QDir().mkpath(h.homeFile(QStringLiteral(".local/share/Halvorix")));
        h.writeHomeFile(QStringLiteral(".local/share/Halvorix/backups"), "not a folder");
        h.start();
        QVERIFY(h.connectModule());
        QCOMPARE(h.controller->feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
        QLabel *notice = h.controller->safeguards().backupLabel();
        QVERIFY(!notice->isHidden());
        QVERIFY(notice->toolTip().contains(QStringLiteral("backups")));
        h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
        h.controller->device().doSave(h.button("btnSave").widget());
        QVERIFY(AppHarness::waitUntil([&] {
            const auto &check = h.controller->session().backupsAndLog().lastCheck();
            return check && check->result == WriteCheck::Verified;
        }));
        QCOMPARE(h.systemLogLines.filter(QStringLiteral("Backup:")).size(), 1);
        QVERIFY(h.alerts.asked.isEmpty());
    }

    // A verification log that cannot take a line is said in the status bar and (from level 1)
    // the system log; the write goes on and is verified.
    void aLostLogLineIsSaidAndStopsNothing_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("log is a folder") << false;
        QTest::newRow("log is a named pipe") << true;
    }
    void aLostLogLineIsSaidAndStopsNothing()
    {
        QFETCH(bool, fifo);
        AppHarness h;
        h.controller->setDiagnosticLevels({1, 0});
        h.controller->setRestrictions(Restrictions::none());
        const QString log = h.homeFile(QStringLiteral(".local/share/Halvorix/verification.log"));
        QVERIFY(QDir().mkpath(QFileInfo(log).path()));
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkdir(log));
        h.start();
        QVERIFY(h.connectModule());
        QLabel *notice = h.controller->safeguards().logLabel();
        QVERIFY(notice->isHidden());
        h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
        h.controller->device().doSave(h.button("btnSave").widget());
        QVERIFY(AppHarness::waitUntil([&] {
            const auto &check = h.controller->session().backupsAndLog().lastCheck();
            return check && check->result == WriteCheck::Verified;
        }));
        QVERIFY(!notice->isHidden());
        QCOMPARE(notice->text(), QStringLiteral("Write outcome not logged"));
        QVERIFY2(notice->toolTip().contains(log), qPrintable(notice->toolTip()));
        QVERIFY(h.controller->safeguards().backupLabel()->isHidden());
        QVERIFY(!h.systemLogLines.filter(QStringLiteral("Verify: ")).isEmpty());
        QVERIFY(h.alerts.asked.isEmpty());
    }

    // Nothing is made in the data folder by a start and a quit without a module read.
    void startAndQuitMakeNothing()
    {
        AppHarness h;
        h.start();
        h.controller.reset();
        QVERIFY(!QFileInfo::exists(h.homeFile(QStringLiteral(".local/share/Halvorix"))));
    }
};

QTEST_MAIN(TestWritePath)
#include "test_write_path.moc"
