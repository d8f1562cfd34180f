// The application-data store: lazy creation, the folder rule, saving, every decision of the quit
// path, and the Help menu's release notes and About box.
#include "controller/ApplicationData.h"
#include "controller/DataStore.h"
#include "support/AppHarness.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QTextBrowser>
#include <QtTest>

namespace {

// Only builds the path under the harness's home folder and creates nothing, so tests can also use
// it to prove that the folder is absent.
QString dataFolder(const AppHarness &h) { return h.homeFile(QStringLiteral(".local/share/Halvorix")); }
QString storeFile(const AppHarness &h) { return dataFolder(h) + QStringLiteral("/Halvorix.storedata"); }

// Finds the action by object name anywhere below the main window. An unknown name ends the whole
// test program with the name printed, so callers use the result without a null check. The window
// keeps ownership.
QAction *windowAction(const AppHarness &h, const char *name)
{
    auto *action = h.window->findChild<QAction *>(QLatin1String(name));
    if (!action)
        qFatal("no action %s", name);
    return action;
}

// Replaces whatever the file held. The QFile closes when it leaves scope, so the bytes are on disk
// by the time the caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile does not create folders, so the parents come first. Given the data folder's own path,
    // this makes only .local/share, and the name Halvorix itself becomes a plain file.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

// FolderGone removes the data folder with the store in it. FolderInPlaceOfFile keeps the data
// folder but lets a directory take the store file's name. None leaves the disk alone.
enum class SaveFault { None, FolderGone, FolderInPlaceOfFile };

// Makes the next save of the store fail the way a disappearing folder or a stray folder would.
void breakSaving(const AppHarness &h, SaveFault fault)
{
    // A failing QVERIFY in a helper records the failure and leaves only the helper, so the calling
    // test runs on.
    if (fault == SaveFault::FolderGone)
        QVERIFY(QDir(dataFolder(h)).removeRecursively());
    if (fault == SaveFault::FolderInPlaceOfFile) {
        // The store file must exist already, or this check fails. Callers therefore open the
        // context before they break saving. The file has to go first because mkdir cannot take a
        // name in use.
        QVERIFY(QFile::remove(storeFile(h)));
        QVERIFY(QDir().mkdir(storeFile(h)));
    }
}

} // namespace

// Lets the enum travel through the QVariant columns of addColumn and QFETCH. The macro specializes
// a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(SaveFault)

class DataStoreTest : public QObject
{
    Q_OBJECT
private slots:
    // Nothing here asks for the context before the window closes, so the quit path has to decide
    // without opening a store merely to look for changes.
    void neverUsedStoreQuitsAtOnceAndCreatesNothing()
    {
        AppHarness h;
        h.start();
        QVERIFY(h.window->close());
        QCOMPARE(h.quitRequests, 1);
        // The folder is checked rather than the file, which also catches a folder created without
        // a store in it.
        QVERIFY(!QFileInfo::exists(dataFolder(h)));
        QVERIFY(h.alerts.errors.isEmpty());
        QVERIFY(h.alerts.asked.isEmpty());
    }

    void fileInPlaceOfFolderGivesBothErrorsAndDoesNotHoldUpQuitting()
    {
        AppHarness h;
        h.start();
        writeFile(dataFolder(h), "not a folder");

        QCOMPARE(h.controller->applicationData().windowWillReturnUndoManager(h.window.get()), nullptr);
        QCOMPARE(h.alerts.errors.size(), 2);
        QCOMPARE(h.alerts.errors[0].domain, QStringLiteral("YOUR_ERROR_DOMAIN"));
        QCOMPARE(h.alerts.errors[0].code, 101);
        QCOMPARE(h.alerts.errors[0].description,
                 QStringLiteral("Expected a folder to store application data, found a file (%1).").arg(dataFolder(h)));
        QCOMPARE(h.alerts.errors[1].domain, QStringLiteral("YOUR_ERROR_DOMAIN"));
        QCOMPARE(h.alerts.errors[1].code, 9999);
        QCOMPARE(h.alerts.errors[1].description, QStringLiteral("Failed to initialize the store"));
        QCOMPARE(h.alerts.errors[1].failureReason, QStringLiteral("There was an error building up the data file."));

        // No context is kept, so the next use asks again and fails again.
        QCOMPARE(h.controller->applicationData().managedObjectContext(), nullptr);
        QCOMPARE(h.alerts.errors.size(), 4);

        QVERIFY(h.controller->requestQuit());
        QCOMPARE(h.quitRequests, 1);
        QVERIFY(QFileInfo(dataFolder(h)).isFile());
        QVERIFY(h.alerts.asked.isEmpty());
    }

    void missingFolderIsCreatedWithParentsOnFirstUse()
    {
        AppHarness h;
        h.start();
        QVERIFY(!QFileInfo::exists(h.homeFile(QStringLiteral(".local"))));

        // The Edit menu's Undo steps through the field edits and leaves the store alone.
        windowAction(h, "actionUndo")->trigger();
        QVERIFY(!QFileInfo::exists(dataFolder(h)));
        // The window asking for its undo manager opens the store.
        h.controller->applicationData().windowWillReturnUndoManager(h.window.get());
        QVERIFY(h.alerts.errors.isEmpty());
        QVERIFY(QFileInfo(dataFolder(h)).isDir());
        QFile store(storeFile(h));
        QVERIFY(store.open(QIODevice::ReadOnly));
        QVERIFY(store.readAll().startsWith("<?xml"));

        DataStore *context = h.controller->applicationData().managedObjectContext();
        QVERIFY(context);
        QCOMPARE(h.controller->applicationData().windowWillReturnUndoManager(h.window.get()), context->undoManager());
        QVERIFY(!context->hasChanges());

        // An existing store is opened as it is by a later run.
        AppHarness second;
        QVERIFY(QDir().mkpath(dataFolder(second)));
        QVERIFY(QFile::copy(storeFile(h), storeFile(second)));
        QVERIFY(second.controller->applicationData().managedObjectContext());
        QVERIFY(second.alerts.errors.isEmpty());
    }

    void unreadableStoreFileIsPresentedAndRetriedLater()
    {
        AppHarness h;
        writeFile(storeFile(h), "<garbage");
        QCOMPARE(h.controller->applicationData().managedObjectContext(), nullptr);
        QCOMPARE(h.alerts.errors.size(), 2);
        QVERIFY(h.alerts.errors[0].description.contains(storeFile(h)));
        QCOMPARE(h.alerts.errors[1].code, 9999);

        QVERIFY(QFile::remove(storeFile(h)));
        QVERIFY(h.controller->applicationData().managedObjectContext());
        QCOMPARE(h.alerts.errors.size(), 2);
        QVERIFY(QFileInfo(storeFile(h)).isFile());
    }

    void saveActionPresentsFailureAndLogsRefusedCommit()
    {
        AppHarness h;
        h.start();
        DataStore *context = h.controller->applicationData().managedObjectContext();
        QVERIFY(context);
        context->noteChange();
        context->setCommitRefused(true);
        breakSaving(h, SaveFault::FolderInPlaceOfFile);
        windowAction(h, "actionSaveStore")->trigger();
        QVERIFY(h.systemLogLines.contains(
            QStringLiteral("ApplicationData:saveAction unable to commit editing before saving")));
        QCOMPARE(h.alerts.errors.size(), 1);
        QVERIFY(context->hasChanges());
        QCOMPARE(h.window->statusBar()->currentMessage(), QString()); // a failure is not "Saved"

        QVERIFY(QDir().rmdir(storeFile(h)));
        h.controller->applicationData().saveAction(nullptr);
        QCOMPARE(h.alerts.errors.size(), 1);
        QVERIFY(!context->hasChanges());
        QVERIFY(QFileInfo(storeFile(h)).isFile());
        QCOMPARE(h.window->statusBar()->currentMessage(), QStringLiteral("Saved"));
    }

    // Each row sets up one outcome of quitting. Together they fix the order: commit the editing,
    // save if there are changes, present a failure, and ask only if the error was not recovered.
    void quitPathDecisions_data()
    {
        QTest::addColumn<bool>("commitRefused");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<SaveFault>("fault");
        QTest::addColumn<bool>("recovered");
        QTest::addColumn<int>("answer");  // to "Quit anyway?"; -1: not asked
        QTest::addColumn<bool>("quits");
        QTest::addColumn<int>("errors");

        // The folder is gone, yet no error is expected: without changes no save is attempted, so
        // the fault goes unnoticed.
        QTest::newRow("no changes") << false << false << SaveFault::FolderGone << false << -1 << true << 0;
        QTest::newRow("changes saved") << false << true << SaveFault::None << false << -1 << true << 0;
        // A refusal stops quitting by itself, with no error and no question, although the disk is
        // in order.
        QTest::newRow("commit refused") << true << true << SaveFault::None << false << -1 << false << 0;
        // A recovered error still stops this attempt to quit, but without the question.
        QTest::newRow("save fails, error recovered") << false << true << SaveFault::FolderGone << true << -1 << false << 1;
        // Answer 0 is Cancel and keeps the program running; answer 1 in the next row is Quit
        // anyway and gives up the changes.
        QTest::newRow("save fails, Cancel") << false << true << SaveFault::FolderGone << false << 0 << false << 1;
        QTest::newRow("save fails, Quit anyway") << false << true << SaveFault::FolderInPlaceOfFile << false << 1 << true << 1;
    }

    void quitPathDecisions()
    {
        QFETCH(bool, commitRefused);
        QFETCH(bool, changes);
        QFETCH(SaveFault, fault);
        QFETCH(bool, recovered);
        QFETCH(int, answer);
        QFETCH(bool, quits);
        QFETCH(int, errors);

        AppHarness h;
        h.start();
        DataStore *context = h.controller->applicationData().managedObjectContext();
        QVERIFY(context);
        context->setCommitRefused(commitRefused);
        if (changes)
            context->noteChange();
        breakSaving(h, fault);
        h.alerts.recoverErrors = recovered;
        if (answer >= 0)
            h.alerts.answers = {answer, answer};

        QCOMPARE(h.controller->requestQuit(), quits);
        QCOMPARE(h.quitRequests, quits ? 1 : 0);
        QCOMPARE(h.alerts.errors.size(), errors);
        QCOMPARE(h.systemLogLines.contains(
                     QStringLiteral("ApplicationData:applicationShouldTerminate unable to commit editing to terminate")),
                 commitRefused);
        if (answer < 0) {
            QVERIFY(h.alerts.asked.isEmpty());
        } else {
            QCOMPARE(h.alerts.asked.size(), 1);
            const AlertRequest &asked = h.alerts.asked.first();
            QCOMPARE(asked.message, QStringLiteral("Could not save changes while quitting. Quit anyway?"));
            QCOMPARE(asked.informativeText,
                     QStringLiteral("Quitting now will lose any changes you have made since the last successful save"));
            QCOMPARE(asked.defaultButton, QStringLiteral("Quit anyway"));
            QCOMPARE(asked.alternateButton, QStringLiteral("Cancel"));
        }
        if (!quits) {
            // Closing the window goes the same way and keeps the program running.
            QVERIFY(!h.window->close());
            QCOMPARE(h.quitRequests, 0);
        }
        if (quits && changes && fault == SaveFault::None)
            QVERIFY(!context->hasChanges());
    }

    void releaseNotesShowInTheirOwnWindow()
    {
        AppHarness h;
        h.start();
        windowAction(h, "actionReleaseNotes")->trigger();
        auto *view = h.window->findChild<QTextBrowser *>(QStringLiteral("relNotesTextField"));
        QVERIFY(view);
        QWidget *notes = view->window();
        QVERIFY(notes != h.window.get());
        QCOMPARE(notes->objectName(), QStringLiteral("relNotesWin"));
        QVERIFY(notes->isVisible());
        const QString text = view->toPlainText();
        QVERIFY(text.contains(QStringLiteral("simulated module")));
        QVERIFY(text.contains(QStringLiteral("History")));

        notes->close();
        windowAction(h, "actionReleaseNotes")->trigger();
        QVERIFY(notes->isVisible());
        QCOMPARE(h.window->findChildren<QTextBrowser *>().size(), 1);
        QVERIFY(!QFileInfo::exists(dataFolder(h)));
    }

    // The About text goes through the harness's alerts, so the test can read the message without a
    // dialog waiting for a click.
    void aboutBoxNamesTheVersion()
    {
        AppHarness h;
        windowAction(h, "actionAbout")->trigger();
        QCOMPARE(h.alerts.asked.size(), 1);
        QVERIFY(h.alerts.asked.first().message.contains(QStringLiteral(HALVORIX_VERSION)));
    }

    void shortcutsAreUniqueAndQuitIsStandard()
    {
        AppHarness h;
        // Maps each key sequence to the object name of its action. A second action with the same
        // sequence fails with both names in the message.
        QHash<QKeySequence, QString> owners;
        for (QAction *action : h.window->findChildren<QAction *>()) {
            for (const QKeySequence &key : action->shortcuts()) {
                QVERIFY2(!owners.contains(key), qPrintable(key.toString() + " on " + owners.value(key) + " and "
                                                           + action->objectName()));
                owners.insert(key, action->objectName());
            }
        }
        // value() gives an empty string for an unknown key, so a shortcut that has disappeared
        // fails here just like one that has moved.
        QCOMPARE(owners.value(QKeySequence(QStringLiteral("Ctrl+Q"))), QStringLiteral("actionQuit"));
        // Ctrl+S belongs to actionSave, a different action from the actionSaveStore that saves the
        // application data.
        QCOMPARE(owners.value(QKeySequence(QStringLiteral("Ctrl+S"))), QStringLiteral("actionSave"));
        QCOMPARE(owners.value(QKeySequence(QStringLiteral("Ctrl+K"))), QStringLiteral("actionConnect"));
        QCOMPARE(owners.value(QKeySequence(QStringLiteral("Ctrl+H"))), QStringLiteral("actionHistory"));
        QCOMPARE(owners.value(QKeySequence(QStringLiteral("Ctrl+Z"))), QStringLiteral("actionUndo"));
    }
};

QTEST_MAIN(DataStoreTest)
#include "test_data_store.moc"
