// What the program's own troubles write to the system log: nothing at diagnostic level 0, where
// the alerts and the status bar's notices already tell the technician; their lines from level 1.
#include "support/AppHarness.h"

#include <QtTest>

namespace {

enum class Trouble { RefusedRestore, BackupFolderIsAFile, HistoryNotUtf8, VerificationLogIsAFolder };

} // namespace

Q_DECLARE_METATYPE(Trouble)

class TestSystemLog : public QObject
{
    Q_OBJECT
private slots:
    void troublesReachTheSystemLogOnlyFromLevelOne_data()
    {
        QTest::addColumn<Trouble>("trouble");
        QTest::addColumn<QString>("line");
        const QList<std::tuple<const char *, Trouble, QString>> troubles{
            {"refused restore", Trouble::RefusedRestore, "refused, nothing sent: "},
            {"failed backup", Trouble::BackupFolderIsAFile, "Backup: "},
            {"unreadable history", Trouble::HistoryNotUtf8, "Loading(0): history file "},
            {"verification log not written", Trouble::VerificationLogIsAFolder, "Verify: "},
        };
        for (const auto &[tag, trouble, line] : troubles)
            for (int level : {0, 1})
                QTest::addRow("%s, level %d", tag, level) << trouble << line;
    }
    void troublesReachTheSystemLogOnlyFromLevelOne()
    {
        QFETCH(Trouble, trouble);
        QFETCH(QString, line);
        const int level = QString::fromLatin1(QTest::currentDataTag()).endsWith(u'1') ? 1 : 0;
        AppHarness h;
        h.controller->setDiagnosticLevels({level, 0});
        h.controller->setRestrictions(Restrictions::none());
        const QString dataFolder = h.homeFile(QStringLiteral(".local/share/Halvorix"));
        QVERIFY(QDir().mkpath(dataFolder));
        if (trouble == Trouble::BackupFolderIsAFile)
            h.writeHomeFile(QStringLiteral(".local/share/Halvorix/backups"), "not a folder");
        if (trouble == Trouble::VerificationLogIsAFolder)
            QVERIFY(QDir().mkdir(dataFolder + QStringLiteral("/verification.log")));
        if (trouble == Trouble::HistoryNotUtf8)
            h.writeHomeFile(QStringLiteral("halvorix.txt"), "2020-01-01 00:00:00 +0000|12345|\xff\xfe|amp\n");
        h.start();
        QVERIFY(h.connectModule());
        if (trouble == Trouble::RefusedRestore) {
            // The restricted editor keeps the fault time: a record with another is refused whole.
            h.controller->setRestrictions(Restrictions::restricted());
            for (ComboBox *combo : h.tubeTypes())
                combo->selectItemAtIndex(1);
            h.writeHomeFile(QStringLiteral("halvorix.txt"),
                            "2020-02-03 04:05:06 +0000|12345|3|Bench amp|old|40|40|40|40|20|20|20|20|10|100|3|60|0|0|0|0|0|0|0\n"
                                + h.readHomeFile(QStringLiteral("halvorix.txt")));
            h.history().loadFromRecord(0);
            h.history().tableView.selectRow(0);
            h.alerts.answers = {1, 1}; // Write, then the refusal's OK
            h.history().doRestore(nullptr);
            QVERIFY(!h.alerts.asked.isEmpty());
        }
        if (trouble == Trouble::BackupFolderIsAFile || trouble == Trouble::VerificationLogIsAFolder) {
            h.field("txtBCAP1").setStringValue(QStringLiteral("35"));
            h.device().doSave(h.button("btnSave").widget());
            QVERIFY(AppHarness::waitUntil([&] {
                const auto &check = h.controller->session().backupsAndLog().lastCheck();
                return check && check->result != WriteCheck::Pending;
            }));
        }
        const QString logged = h.systemLogLines.join(u'\n');
        if (level == 0)
            QVERIFY2(h.systemLogLines.isEmpty(), qPrintable(logged));
        else
            QVERIFY2(logged.contains(line), qPrintable(logged));
    }
};

QTEST_MAIN(TestSystemLog)
#include "test_system_log.moc"
