// Help > Save Support Bundle… in the real window: the list shown before saving, a file that
// cannot be written refused with its reason, and the programmer runs kept on disk for it.
#include "support/AppHarness.h"

#include "support/ProgrammerRunLog.h"
#include "ui/SupportBundleDialog.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

class TestSupportBundle : public QObject
{
    Q_OBJECT
private slots:
    void theListIsShownThenSaved()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.connectModule());
        h.window->findChild<QAction *>(QStringLiteral("actionSupportBundle"))->trigger();
        SupportBundleDialog *dialog = nullptr;
        QVERIFY(h.waitUntil([&] { return (dialog = h.window->findChild<SupportBundleDialog *>()) && dialog->isVisible(); }));
        // The module at hand is chosen; its files are listed beside the program's own.
        QCOMPARE(dialog->moduleChoice()->currentData().toInt(), 12345);
        QStringList names;
        for (int row = 0; row < dialog->list()->topLevelItemCount(); ++row)
            names.append(dialog->list()->topLevelItem(row)->text(0));
        for (const char *name : {"MANIFEST.txt", "program.txt", "programmer-version.txt", "verification.log",
                                 "module-12345/history.txt", "module-12345/last-dump.txt"})
            QVERIFY2(names.contains(QLatin1String(name)), qPrintable(names.join(u' ')));
        QVERIFY(names.filter(QStringLiteral("programmer-runs/")).size() == 1); // the Connect's read
        dialog->moduleChoice()->setCurrentIndex(0); // no module: none of its files
        QVERIFY(!dialog->list()->findItems(QStringLiteral("module-"), Qt::MatchStartsWith).size());
        dialog->moduleChoice()->setCurrentIndex(1);

        // A folder that is not there: said with the reason, the dialog stays, nothing is left.
        const QString missing = h.homeFile(QStringLiteral("gone/bundle.tar.gz"));
        const QString good = h.homeFile(QStringLiteral("bundle.tar.gz"));
        h.alerts.filesChosen = QStringList{missing, good};
        dialog->saveButton()->click();
        QVERIFY2(h.alerts.messages().join(u'\n').contains(QStringLiteral("The support bundle %1 was not written: ").arg(missing)),
                 qPrintable(h.alerts.messages().join(u'\n')));
        QVERIFY(dialog->isVisible());
        QVERIFY(!QFileInfo::exists(h.homeFile(QStringLiteral("gone"))));
        dialog->saveButton()->click();
        QVERIFY(h.waitUntil([&] { return !h.window->findChild<SupportBundleDialog *>(); }));
        QVERIFY(h.readHomeFile(QStringLiteral("bundle.tar.gz")).startsWith("\x1f\x8b")); // gzip
        QCOMPARE(QDir(h.home.path()).entryList({QStringLiteral("bundle.tar.gz*")}, QDir::Files | QDir::Hidden).size(), 1);
    }

    // Only the newest runs are kept, each with its command line and end.
    void theNewestRunsAreKept()
    {
        AppHarness h;
        h.start();
        for (int i = 0; i < runlog::kKeptRuns + 2; ++i)
            QVERIFY(h.connectModule());
        const QStringList files = runlog::runFiles(h.controller->session().backupsAndLog().dataFolder());
        QCOMPARE(files.size(), runlog::kKeptRuns);
        QFile newest(files.last());
        QVERIFY(newest.open(QIODevice::ReadOnly));
        const QByteArray text = newest.readAll();
        QVERIFY2(text.startsWith("$ ") && text.contains("-GE0-7F\nRead successfully.") && text.contains("[exit status 0, "), text);
    }
};

QTEST_MAIN(TestSupportBundle)
#include "test_support_bundle.moc"
