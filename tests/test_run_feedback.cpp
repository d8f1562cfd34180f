// What the window says while the programmer works and after it failed, against the simulator:
// the busy indicator's steps through a read and an update, Stop on a hanging run and on the
// wait for a read-back, the time limits from the settings, the hint for each fault, the
// start page's programmer check, the Programmer Output pane, and the paint before the pauses.
#include "controller/ProgrammerStart.h"
#include "support/AppHarness.h"
#include "ui/BenchCheckDialog.h"
#include "ui/BusyIndicator.h"
#include "ui/ProgrammerDialog.h"
#include "ui/ProgrammerLog.h"

#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

namespace {

// Stands for a programmer that is not installed. everyFaultHasAHint() tests for this value and
// then changes HALVORIX_PK2CMD instead of passing the name to setFault().
const QString kMissing = QStringLiteral("missing");

// The indicator's steps as they were shown, the waiting seconds left out and repeats folded.
struct StepLog {
    // An empty string is a step too: the tests expect it as the last entry, once the indicator has
    // nothing left to show.
    QStringList steps;
    explicit StepLog(BusyIndicator *busy)
    {
        // The step is taken by value so that the seconds can be cut from a private copy. "Waiting
        // to read back (3 s)" and "Waiting to read back (2 s)" both become "Waiting to read back"
        // and give one entry.
        QObject::connect(busy, &BusyIndicator::stepChanged, [this](QString step) {
            step.remove(QRegularExpression(QStringLiteral(" \\(\\d+ s\\)$")));
            // Only neighbours are folded: a step that comes back after a different one is logged
            // again, so the order of the steps stays visible.
            if (steps.isEmpty() || steps.last() != step)
                steps.append(step);
        });
    }
};

// Writes into the harness's own home, so the harness must exist first, and h.start() has to come
// after this call for the application to start with the value. The QSettings destructor flushes
// the file on return.
void writeSettings(const AppHarness &h, const QString &key, double seconds)
{
    QDir().mkpath(h.homeFile(QStringLiteral(".config/Halvorix")));
    QSettings settings(h.homeFile(QStringLiteral(".config/Halvorix/Halvorix.conf")), QSettings::IniFormat);
    settings.setValue(key, seconds);
}

// Gives the text whether or not the label is showing, so a test that cares about visibility asks
// isHidden() as well.
QString hintText(const AppHarness &h) { return h.window->ui.lblHint->text(); }

// Counts the times a widget was shown.
struct ShowLog : QObject {
    // Counts from the moment the filter is installed; a show before that is not seen.
    int shows = 0;
    explicit ShowLog(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a Show event and 0 for any other. Returning false lets the
        // widget handle the event as usual.
        shows += event->type() == QEvent::Show;
        return false;
    }
};

// Records what a widget showed each time it was painted.
struct PaintLog : QObject {
    // Both lists grow by one entry per paint, so the same index in each belongs to the same paint.
    QStringList texts;
    QList<bool> enabled;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An event filter runs before the widget's own handler, so what is recorded here is the
        // state about to be drawn.
        if (event->type() == QEvent::Paint) {
            // The cast relies on the filter being installed on widgets only.
            auto *widget = static_cast<QWidget *>(watched);
            // Reading "text" as a property lets the same log serve the message field and a button
            // without knowing their classes.
            texts.append(widget->property("text").toString());
            enabled.append(widget->isEnabled());
        }
        // The paint must go on to the widget; returning true would swallow it and leave the widget
        // undrawn.
        return false;
    }
};

} // namespace

class RunFeedbackTest : public QObject
{
    Q_OBJECT
private slots:
    void stepsThroughAReadAndAnUpdate()
    {
        AppHarness h;
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        HalvorixAppDelegate &c = *h.controller;
        BusyIndicator *busy = c.feedback().busyIndicator();
        StepLog read(busy);
        ShowLog shown(busy);
        QVERIFY(busy->isHidden());
        QVERIFY(h.connectModule());
        QCOMPARE(read.steps, (QStringList{"Reading the module", ""}));
        QVERIFY(busy->isHidden());
        // The simulator's read is over long before the indicator would be worth drawing.
        QCOMPARE(shown.shows, 0);

        StepLog update(busy);
        QStringList waits;
        QObject::connect(busy, &BusyIndicator::stepChanged, [&](const QString &step) {
            if (step.startsWith(QStringLiteral("Waiting")))
                waits.append(step);
        });
        h.field("txtBCAP1").setStringValue(QStringLiteral("40"));
        c.device().doSave(h.button("btnSave").widget());
        QVERIFY(h.waitForRun());                  // the write
        // The wait for the read-back lasts seconds: the indicator comes up within it.
        QVERIFY(AppHarness::waitUntil([&] { return !busy->isHidden(); }, 2000));
        QVERIFY(busy->stopButton()->isVisible());
        QCOMPARE(shown.shows, 1);
        QVERIFY(h.waitForRun());                  // the read-back
        QCOMPARE(update.steps, (QStringList{"Writing the module", "Waiting to read back", "Reading back", ""}));
        QVERIFY(!waits.isEmpty());
        QVERIFY2(QRegularExpression(QStringLiteral("^Waiting to read back \\([1-3] s\\)$")).match(waits.first()).hasMatch(),
                 qPrintable(waits.first()));
        QCOMPARE(c.feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
    }

    void stopEndsAHangingRead()
    {
        AppHarness h;
        h.start();
        HalvorixAppDelegate &c = *h.controller;
        QVERIFY(h.window->ui.lblHint->isHidden()); // no hint takes no room
        AppHarness::setFault(QStringLiteral("hang"));
        h.window->ui.sleuthButton->click();
        QVERIFY(AppHarness::waitUntil([&] { return c.feedback().busyIndicator()->step() == QStringLiteral("Reading the module"); }));
        // Connect says that pressing it again stops the read.
        QCOMPARE(h.window->ui.sleuthButton->text(), QStringLiteral("Stop"));
        QVERIFY(!AppHarness::waitUntil([&] { return h.runsFinished > 0; }, 1000));
        QVERIFY(c.feedback().busyIndicator()->stopButton()->isVisible()); // a run this long shows it
        c.feedback().busyIndicator()->stopButton()->click();
        QVERIFY(AppHarness::waitUntil([&] { return h.runsFinished == 1; }, 5000));
        QVERIFY(!c.session().runs().isRunning());
        QCOMPARE(c.session().runs().state(), RunState::Idle);
        QVERIFY(c.feedback().busyIndicator()->isHidden());
        QCOMPARE(h.window->ui.sleuthButton->text(), QStringLiteral("Connect"));
        QVERIFY(!hintText(h).isEmpty());
        QVERIFY(!h.window->ui.lblHint->isHidden());
    }

    void stopEndsTheWaitForTheReadBack()
    {
        AppHarness h;
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        HalvorixAppDelegate &c = *h.controller;
        QVERIFY(h.connectModule());
        h.field("txtBCAP1").setStringValue(QStringLiteral("40"));
        c.device().doSave(h.button("btnSave").widget());
        QVERIFY(h.waitForRun());
        QCOMPARE(c.session().runs().state(), RunState::WaitingToReadBack);
        const int calls = int(h.programmerCalls().size());
        c.feedback().busyIndicator()->stopButton()->click();
        QCOMPARE(c.session().runs().state(), RunState::Idle);
        QVERIFY(c.feedback().busyIndicator()->isHidden());
        QVERIFY(h.button("btnSave").isEnabled());
        // No read-back follows.
        QVERIFY(!AppHarness::waitUntil([&] { return h.programmerCalls().size() > calls; }, 5000));
    }

    void timeLimitsComeFromTheSettingsAndEndASilentRun_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void timeLimitsComeFromTheSettingsAndEndASilentRun()
    {
        QFETCH(bool, write);
        AppHarness h;
        writeSettings(h, write ? QStringLiteral("programmer/writeTimeLimitSeconds")
                               : QStringLiteral("programmer/readTimeLimitSeconds"), 1.5);
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        HalvorixAppDelegate &c = *h.controller;
        QCOMPARE(c.session().runLimits().readMs, write ? RunLimits::kReadMs : 1500);
        // A write limit below the floor would cut a slow programmer part-way: refused, with why.
        QCOMPARE(c.session().runLimits().writeMs, RunLimits::kWriteMs);
        const QString log = c.feedback().programmerLog()->text();
        QCOMPARE(log.contains(QStringLiteral("writeTimeLimitSeconds = 1.5 s")), write);
        QCOMPARE(log.contains(QStringLiteral("a write is given at least 20 s")), write);
        if (write) {
            writeSettings(h, QStringLiteral("programmer/writeTimeLimitSeconds"), 25);
            c.feedback().readRunTimeLimits();
            QCOMPARE(c.session().runLimits().writeMs, 25000);
            return;
        }
        const QString messageBefore = c.feedback().txtMessage.stringValue();
        AppHarness::setFault(QStringLiteral("hang"));
        h.window->ui.sleuthButton->click();
        QVERIFY(h.waitForRun(10000)); // ended by the limit: nobody pressed anything
        QVERIFY(!c.session().runs().isRunning());
        QVERIFY2(hintText(h).contains(QStringLiteral("did not answer")), qPrintable(hintText(h)));
        QVERIFY(c.feedback().programmerLog()->text().contains(QStringLiteral("no answer within the time limit")));
        // The status texts stay those of a run that was stopped.
        QVERIFY(c.feedback().txtMessage.stringValue() != messageBefore);
    }

    void everyFaultHasAHint_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QStringList>("says");
        QTest::newRow("healthy read") << "" << false << QStringList();
        QTest::newRow("healthy update") << "" << true << QStringList();
        QTest::newRow("no programmer") << "no-programmer" << false
                                       << QStringList{"USB cable", "PICkit 2", "permission", "udev rule", "04d8"};
        QTest::newRow("vdd error") << "vdd-error" << false << QStringList{"amplifier is switched on", "cable is seated"};
        QTest::newRow("read error") << "read-error" << false << QStringList{"did not answer the read", "cable"};
        QTest::newRow("short output") << "short" << false << QStringList{"stopped short"};
        QTest::newRow("garbage") << "garbage" << false << QStringList{"could not be read"};
        QTest::newRow("unplugged module") << "unplugged" << false << QStringList{"gave no data", "cable is on the module"};
        QTest::newRow("verify failure") << "verify-failure" << true << QStringList{"did not keep what was written"};
        QTest::newRow("vdd error on update") << "vdd-error" << true << QStringList{"amplifier is switched on"};
        QTest::newRow("no programmer installed") << kMissing << false
                                                 << QStringList{"/nonexistent/pk2cmd", "HALVORIX_PK2CMD", "Install", "simulated module"};
    }
    void everyFaultHasAHint()
    {
        QFETCH(QString, fault);
        QFETCH(bool, update);
        QFETCH(QStringList, says);
        AppHarness h;
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        HalvorixAppDelegate &c = *h.controller;
        if (update)
            QVERIFY(h.connectModule());
        if (fault == kMissing)
            qputenv("HALVORIX_PK2CMD", "/nonexistent/pk2cmd");
        else
            AppHarness::setFault(fault);
        if (update)
            c.device().doSave(h.button("btnSave").widget());
        else
            h.window->ui.sleuthButton->click();
        const bool ended = h.waitForRun();
        qputenv("HALVORIX_PK2CMD", HALVORIX_SIM_PATH);
        AppHarness::setFault({});
        QVERIFY(ended);
        if (update && says.isEmpty())
            QVERIFY(h.waitForRun()); // the read-back
        const QString hint = hintText(h);
        if (says.isEmpty())
            QVERIFY2(hint.isEmpty(), qPrintable(hint));
        for (const QString &part : says)
            QVERIFY2(hint.contains(part), qPrintable(hint));
        // The hint is a line of its own: the message keeps the programmer's words alone.
        QVERIFY(hint.isEmpty() || !c.feedback().txtMessage.stringValue().contains(hint));
    }

    // The rows cover a working programmer and three ways to lack one: nothing at the path, a
    // folder, and a program that runs but does not answer as a programmer.
    void startPageChecksTheProgrammer_data()
    {
        QTest::addColumn<QByteArray>("programmer");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<bool>("offersSimulator");
        QTest::newRow("simulator") << QByteArray(HALVORIX_SIM_PATH)
                                   << QStringList{"Programmer found", HALVORIX_SIM_PATH, "version 1.20.00"} << false;
        QTest::newRow("missing") << QByteArray("/nonexistent/pk2cmd")
                                 << QStringList{"No programmer at /nonexistent/pk2cmd", "HALVORIX_PK2CMD", "simulated module"}
                                 << true;
        QTest::newRow("not a program") << QByteArray("/etc") << QStringList{"/etc cannot be run", "HALVORIX_PK2CMD"} << true;
        // An executable that is there but is no programmer is not "found".
        QTest::newRow("no answer to the version query") << QByteArray("/bin/true")
                                                        << QStringList{"/bin/true does not answer"} << true;
    }
    void startPageChecksTheProgrammer()
    {
        QFETCH(QByteArray, programmer);
        QFETCH(QStringList, says);
        QFETCH(bool, offersSimulator);
        AppHarness h;
        // Set before start(), so the check made at start-up already looks at this row's path.
        qputenv("HALVORIX_PK2CMD", programmer);
        h.start();
        // Emptied first, so the path found on the clipboard further down can only come from the
        // action triggered next.
        QApplication::clipboard()->clear();
        h.window->ui.lblProgrammerCheck->actions().value(0)->trigger();
        // Put back before the first check that can fail. The label must still name the row's path,
        // so the outcome belongs to the programmer the window started with.
        qputenv("HALVORIX_PK2CMD", HALVORIX_SIM_PATH);
        QLabel *check = h.window->ui.lblProgrammerCheck;
        QVERIFY(h.waitUntil([&] { return !check->text().startsWith(u"Checking"); }));
        for (const QString &part : says)
            QVERIFY2(check->text().contains(part), qPrintable(check->text()));
        // isVisibleTo() asks whether the button would show along with the window, so it tells
        // whether the button itself or a parent below the window was hidden.
        QCOMPARE(h.controller->programmerStart().simulatedButton()->isVisibleTo(h.window.get()), offersSimulator);
        QCOMPARE(QApplication::clipboard()->text(), QString::fromLocal8Bit(programmer));
        // Plain labels; the path is copied from their context menu (above).
        for (QLabel *label : {h.window->ui.lblProgrammer, h.window->ui.lblProgrammerCheck}) {
            // As plain text, a path containing "<" or "&" is shown as it is and not taken for
            // markup.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            // With this policy Qt builds the context menu from the label's own actions, so the
            // single action counted below is the whole menu.
            QCOMPARE(label->contextMenuPolicy(), Qt::ActionsContextMenu);
            QCOMPARE(label->actions().size(), 1);
        }
    }

    // Programmer ▸ Check Programmer…, the start page's button and a failed read's hint open the
    // programmer check, whose findings say what was seen and, for a problem, what to fix.
    void checkProgrammerSaysWhatToFix_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QByteArray>("programmer");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("says");
        const QStringList everyCheck{"programmer: ", "usb: ", "access: ", "udev rule: ", "busy: "};
        QTest::newRow("menu, simulator") << "menu" << QByteArray(HALVORIX_SIM_PATH) << true
                                         << everyCheck + QStringList{"ok      programmer: " HALVORIX_SIM_PATH " answers", "Ready."};
        QTest::newRow("start page, missing") << "start page" << QByteArray("/nonexistent/pk2cmd") << false
                                             << QStringList{"PROBLEM programmer: no file at /nonexistent/pk2cmd",
                                                            "fix: install pk2cmd at /nonexistent/pk2cmd", "Settings ▸ Programmer…"};
        QTest::newRow("failed read's hint") << "hint" << QByteArray(HALVORIX_SIM_PATH) << true << everyCheck;
    }
    void checkProgrammerSaysWhatToFix()
    {
        QFETCH(QString, from);
        QFETCH(QByteArray, programmer);
        QFETCH(bool, ready);
        QFETCH(QStringList, says);
        AppHarness h;
        qputenv("HALVORIX_PK2CMD", programmer);
        h.start();
        ProgrammerStart &start = h.controller->programmerStart();
        if (from == "menu") {
            h.window->findChild<QAction *>("actionCheckProgrammer")->trigger();
        } else if (from == "start page") {
            h.window->findChild<QPushButton *>("btnCheckProgrammer")->click();
        } else {
            AppHarness::setFault("vdd-error");
            h.window->ui.sleuthButton->click();
            const bool ended = h.waitForRun();
            AppHarness::setFault({});
            QVERIFY(ended);
            auto *button = h.window->findChild<QPushButton *>("btnHintCheckProgrammer");
            QVERIFY(button && button->isVisibleTo(h.window.get()));
            button->click();
        }
        qputenv("HALVORIX_PK2CMD", HALVORIX_SIM_PATH);
        BenchCheckDialog *dialog = start.benchCheck();
        QVERIFY(dialog);
        QVERIFY(h.waitUntil([&] { return !dialog->isChecking(); }));
        QCOMPARE(programmer::benchReady(dialog->findings()), ready);
        const QString text = dialog->findingsView()->toPlainText();
        for (const QString &part : says)
            QVERIFY2(text.contains(part), qPrintable(text));
        // Asked again, the one window checks again.
        start.checkBench();
        QCOMPARE(start.benchCheck(), dialog);
        QVERIFY(h.waitUntil([&] { return !dialog->isChecking(); }));
        // A successful read takes the hint's button away with the hint.
        if (from == "hint") {
            QVERIFY(h.connectModule());
            QVERIFY(!h.window->findChild<QPushButton *>("btnHintCheckProgrammer")->isVisibleTo(h.window.get()));
        }
    }

    // The start-up's programmer check waits for the window's first frame: starting a programmer
    // is not what the first frame waits for.
    void startUpCheckRunsOnceTheWindowIsPainted()
    {
        AppHarness h;
        // Used in place of start() because the window must stay unshown until the show() below.
        h.controller->awakeFromNib();
        QLabel *check = h.window->ui.lblProgrammerCheck;
        QVERIFY(check->text().startsWith(u"Checking"));
        // Half a second with events being handled and no window on screen: the label must still
        // say "Checking". A check started by a plain timer would be over by then and fail here.
        QVERIFY(!h.waitUntil([&] { return !check->text().startsWith(u"Checking"); }, 500));
        h.window->show();
        QVERIFY(h.waitUntil([&] { return check->text().startsWith(u"Programmer found"); }));
    }

    // Without a programmer the start page's button runs the window on the simulated module.
    void startsOnTheSimulatedModule()
    {
        AppHarness h;
        qputenv("HALVORIX_PK2CMD", "/nonexistent/pk2cmd");
        h.start();
        QPushButton *simulated = h.controller->programmerStart().simulatedButton();
        // The button appears only once the check has found no programmer, so it has to be waited
        // for before the click.
        QVERIFY(h.waitUntil([&] { return simulated->isVisibleTo(h.window.get()); }));
        simulated->click();
        // Kept in a variable so that HALVORIX_PK2CMD is put back before anything is asserted about
        // the run.
        const bool read = h.waitForRun();
        qputenv("HALVORIX_PK2CMD", HALVORIX_SIM_PATH);
        QVERIFY(read);
        QCOMPARE(h.controller->feedback().txtStatus.stringValue(), QStringLiteral("Connected"));
        QVERIFY(h.window->windowTitle().contains(u"simulated module"));
        // The variable still named the missing path when the button was clicked, so the simulated
        // module takes precedence over it.
        QVERIFY(h.window->ui.lblProgrammer->text().endsWith(u"pk2cmd-sim"));
        // The switch makes the check run again; its new result also takes the button away.
        QVERIFY(h.waitUntil([&] { return h.window->ui.lblProgrammerCheck->text().startsWith(u"Programmer found"); }));
        QVERIFY(!simulated->isVisibleTo(h.window.get()));
    }

    // Settings > Programmer...: the chosen path is kept in the settings file and runs, unless
    // HALVORIX_PK2CMD names another.
    void chosenProgrammerIsKeptAndEnvironmentWins()
    {
        AppHarness h;
        h.start();
        h.controller->programmerStart().useChosen(QStringLiteral(HALVORIX_SIM_PATH));
        QSettings settings(h.homeFile(QStringLiteral(".config/Halvorix/Halvorix.conf")), QSettings::IniFormat);
        QCOMPARE(settings.value("programmer/path").toString(), QStringLiteral(HALVORIX_SIM_PATH));

        qunsetenv("HALVORIX_PK2CMD");
        const QString chosen = h.controller->session().programmerPick().path();
        qputenv("HALVORIX_PK2CMD", "/nonexistent/pk2cmd");
        const QString overridden = h.controller->session().programmerPick().path();
        qputenv("HALVORIX_PK2CMD", HALVORIX_SIM_PATH);
        QCOMPARE(chosen, QStringLiteral(HALVORIX_SIM_PATH));
        QCOMPARE(overridden, QStringLiteral("/nonexistent/pk2cmd"));
        QCOMPARE(programmer::chosenProgrammer(), QStringLiteral(HALVORIX_SIM_PATH));
    }

    // The dialog checks the path it opens with and each path typed or picked.
    void programmerDialogChecksThePath()
    {
        AppHarness h;
        ProgrammerDialog dialog(QStringLiteral(HALVORIX_SIM_PATH), programmer::programmerChoice({}),
                                h.controller->session().programmerQueue(), h.controller->alerts(), h.window.get());
        QLabel *check = dialog.checkLabel();
        QVERIFY(h.waitUntil([&] { return check->text().startsWith(u"Programmer found"); }));
        dialog.pathField()->setText(QStringLiteral("/nonexistent/pk2cmd"));
        dialog.check();
        QVERIFY(h.waitUntil([&] { return check->text().startsWith(u"No programmer at /nonexistent/pk2cmd"); }));
        QCOMPARE(dialog.chosenPath(), QStringLiteral("/nonexistent/pk2cmd"));

        // Browse… starts in the folder of the path in the field; Cancel leaves the field alone,
        // a file picked goes into it and is checked.
        dialog.browse();
        QCOMPARE(h.alerts.filesAsked.size(), 1);
        QCOMPARE(h.alerts.filesAsked[0].title, QStringLiteral("Choose the programmer"));
        QCOMPARE(h.alerts.filesAsked[0].folder, QStringLiteral("/nonexistent"));
        QCOMPARE(dialog.chosenPath(), QStringLiteral("/nonexistent/pk2cmd"));
        h.alerts.filesChosen = {QStringLiteral(HALVORIX_SIM_PATH)};
        dialog.browse();
        QCOMPARE(dialog.chosenPath(), QStringLiteral(HALVORIX_SIM_PATH));
        QVERIFY(h.waitUntil([&] { return check->text().startsWith(u"Programmer found"); }));

        dialog.pathField()->clear();
        QVERIFY(dialog.chosenPath().isEmpty()); // the installed programmer
        dialog.browse();
        QCOMPARE(h.alerts.filesAsked.last().folder, QStringLiteral("/usr/bin"));
    }

    void connectHasTheFocusAndEnterPressesIt()
    {
        AppHarness h;
        h.start();
        // Qt gives a widget the focus only in the active window, so focusWidget() would be null if
        // this came later.
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        QCOMPARE(QApplication::focusWidget(), h.window->ui.sleuthButton);
        // A plain QPushButton outside a dialog reacts to Space, so Return working here is
        // behaviour the window has to provide.
        QTest::keyClick(h.window->ui.sleuthButton, Qt::Key_Return);
        QVERIFY(h.waitForRun());
        QCOMPARE(h.controller->feedback().txtMessage.stringValue(), QStringLiteral("Connected"));
    }

    void programmerOutputPaneLogsEachRun()
    {
        AppHarness h;
        // Set before start(), so level 1 is in force by the time the connect writes the "Loading"
        // line looked for below.
        h.controller->setDiagnosticLevels({1, 0});
        h.start();
        HalvorixAppDelegate &c = *h.controller;
        QAction *show = h.window->findChild<QAction *>(QStringLiteral("actionProgrammerOutput"));
        // Stops the test here if the action was renamed, before the pointer is used.
        QVERIFY(show);
        QVERIFY(c.feedback().programmerLog()->isHidden());
        show->trigger();
        QVERIFY(c.feedback().programmerLog()->isVisible());
        QVERIFY(h.connectModule());
        const QString text = c.feedback().programmerLog()->text();
        // Each run opens with its command line after "$ ". The two arguments are those that
        // argumentsFor() gives for Command::ReadAll.
        QVERIFY2(text.contains(QStringLiteral("$ %1 /PPIC16F883 -GE0-7F\n").arg(HALVORIX_SIM_PATH)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Read successfully.")));
        // The closing line carries the exit status and the duration with one decimal, such as
        // "[exit status 0, 0.2 s]".
        QVERIFY(QRegularExpression(QStringLiteral("\\[exit status 0, \\d+\\.\\d s\\]")).match(text).hasMatch());
        QVERIFY(text.contains(QStringLiteral("Loading(0.2): Trying Connect"))); // the log at level 1

        AppHarness::setFault(QStringLiteral("no-programmer"));
        // connectModule() is true here even though no programmer answers: it reports that the run
        // ended, not that a module was read.
        QVERIFY(h.connectModule());
        AppHarness::setFault({});
        QVERIFY(c.feedback().programmerLog()->text().contains(QStringLiteral("No PICkit 2 found.")));

        // Found by object name, as the button is internal to the pane. One click has to remove the
        // output of both runs.
        c.feedback().programmerLog()->findChild<QPushButton *>(QStringLiteral("btnClearLog"))->click();
        QVERIFY(c.feedback().programmerLog()->text().isEmpty());
    }

    void windowPaintsBeforeThePauses()
    {
        AppHarness h;
        h.start();
        h.controller->setRestrictions(Restrictions::none());
        HalvorixAppDelegate &c = *h.controller;
        QVERIFY(h.connectModule());
        QCoreApplication::processEvents();

        // No event loop runs inside doSave: any paint of the message there is the window's own.
        // The controls it disabled are drawn so with it.
        PaintLog message, save;
        h.window->ui.txtMessage->installEventFilter(&message);
        h.button("btnSave").button()->installEventFilter(&save);
        c.device().doSave(h.button("btnSave").widget());
        h.window->ui.txtMessage->removeEventFilter(&message);
        h.button("btnSave").button()->removeEventFilter(&save);
        QVERIFY2(message.texts.contains(QStringLiteral("Updating Device")), qPrintable(message.texts.join(u'|')));
        QVERIFY(save.enabled.contains(false));
        QVERIFY(h.waitForRun());
        QVERIFY(h.waitForRun());

        PaintLog history;
        h.button("btnHistory").button()->installEventFilter(&history);
        c.history().doHistory(h.button("btnHistory").widget());
        h.button("btnHistory").button()->removeEventFilter(&history);
        QVERIFY(history.enabled.contains(false)); // drawn disabled during the pause
    }
};

// Creates a QApplication, which the widgets, the clipboard and the focus checks need.
QTEST_MAIN(RunFeedbackTest)
#include "test_run_feedback.moc"
