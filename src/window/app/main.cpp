#include "app/CommandLine.h"
#include "app/FirstFrameQuit.h"
#include "app/RunningInstance.h"
#include "base/ProcessSafety.h"
#include "base/RuntimeFolder.h"
#include "base/TerminationSignals.h"
#include "controller/HalvorixAppDelegate.h"
#include "controller/WriteGuard.h"
#include "programmer/Simulator.h"
#include "session/ProgrammerRecord.h"
#include "ui/Alerts.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProgressDialog>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {
// Said on the terminal and in an alert, for a start that cannot go on.
int refuseToStart(const QString &why)
{
    std::fprintf(stderr, "halvorix: %s\n", qPrintable(why));
    Alerts(messageBoxes()).show(QStringLiteral("Halvorix"), why);
    return 1;
}

// A programmer a Halvorix that died mid-write left running still writes the module: the window
// waits for it, saying so, and starts only once it has ended; true when it has. Cancel, or a
// programmer that does not end in time, refuses the start with who holds the programmer.
bool waitForLeftProgrammer(InstanceLock &lock)
{
    const std::optional<InstanceLock::Programmer> busy = lock.runningProgrammer();
    if (!busy)
        return true;
    const QString waiting = InstanceLock::programmerWaitText(*busy);
    std::fprintf(stderr, "halvorix: %s\n", qPrintable(waiting));
    QProgressDialog dialog(waiting, QStringLiteral("Cancel"), 0, 0);
    dialog.setWindowTitle(QStringLiteral("Halvorix"));
    dialog.setMinimumDuration(0);
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (!lock.runningProgrammer())
            dialog.accept();
        else if (waited.elapsed() >= InstanceLock::kProgrammerWaitMs)
            dialog.reject();
    });
    poll.start(100);
    if (dialog.exec() == QDialog::Accepted || !lock.runningProgrammer())
        return true;
    refuseToStart(InstanceLock::programmerBusyText(*busy));
    return false;
}

// For quit measurements (HALVORIX_QUIT_WHEN_IDLE=menu or close): a second after the first frame,
// with nothing to save, File > Quit is chosen or the window is closed; the moment (steady clock,
// nanoseconds) is printed on standard output first, for the measuring process to count to the exit.
void quitWhenIdle(MainWindow &window, const QByteArray &how)
{
    if (how.endsWith("-connected"))
        QTimer::singleShot(0, window.ui.sleuthButton, &QAbstractButton::click);
    QTimer::singleShot(how.endsWith("-connected") ? 4000 : 1000, &window, [&window, how] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("quit %lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
        if (how.startsWith("menu"))
            window.ui.actionQuit->trigger();
        else
            window.close();
    });
}
} // namespace

int main(int argc, char *argv[])
{
    ignoreFileSizeSignal();
    const CommandLine options = readCommandLine(argc, argv);
    if (options.exitCode)
        return *options.exitCode;
    provideRuntimeFolder(); // started from a console, before Qt looks for it
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvorix"));
    QApplication::setApplicationVersion(QStringLiteral(HALVORIX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("halvorix"));

    if (options.simulate && !useSimulatorBeside(QCoreApplication::applicationDirPath(), options.image))
        return 1;
    // Nothing is written without a home folder, and only one program at a time writes there.
    if (const std::optional<QString> problem = homeFolderProblem())
        return refuseToStart(*problem);
    InstanceLock lock;
    // The window is shown, and anything written, only once the lock is held.
    if (!lock.tryLock()) {
        // This start is refused all the same; the program that holds the lock brings its
        // window forward, so no alert of ours covers it.
        if (raiseRunningInstance(lock.path())) {
            std::fprintf(stderr, "halvorix: %s\nhalvorix: its window has been brought to the front\n",
                         qPrintable(lock.problem()));
            return 1;
        }
        return refuseToStart(lock.problem());
    }

    if (!waitForLeftProgrammer(lock))
        return 1;

    MainWindow window;
    new InstanceServer(&window, lock.path());
    HalvorixAppDelegate controller(&window, messageBoxes());
    recordProgrammingRuns(controller.session(), lock);
    const QString programmer = controller.session().programmerPick().path();
    if (programmer::isSimulator(programmer)) {
        window.setWindowTitle(QStringLiteral("Halvorix (simulated module)[*]"));
        std::fprintf(stderr, "halvorix: no programmer in use, running on the simulated module (%s)\n",
                     qPrintable(programmer));
    }
    // SIGTERM, SIGINT and SIGHUP quit, but never in the middle of a write: after its read-back.
    TerminationSignals terminations;
    controller.writeGuard().quitOnSignals(terminations);
    controller.awakeFromNib(); // places the window where it was, or fits it to the screen
    // Installed last, so it sees the first frame before the work the start-up queued for then
    // (the programmer check): the figure is the frame's, not the frame's and that work's.
    QuitAfterFirstFrame quitAfterFirstFrame;
    if (qEnvironmentVariableIntValue("HALVORIX_EXIT_WHEN_PAINTED") == 1)
        window.installEventFilter(&quitAfterFirstFrame);
    window.show();
    if (const QByteArray how = qgetenv("HALVORIX_QUIT_WHEN_IDLE"); !how.isEmpty())
        quitWhenIdle(window, how);
    return app.exec();
}
