#include "app/CommandLine.h"
#include "base/ProcessSafety.h"
#include "controller/HalvorixAppDelegate.h"
#include "ui/Alerts.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

namespace {
// Said on the terminal and in an alert, for a start that cannot go on.
int refuseToStart(const QString &why)
{
    std::fprintf(stderr, "halvorix: %s\n", qPrintable(why));
    showAlert(QStringLiteral("Halvorix"), why);
    return 1;
}
} // namespace

int main(int argc, char *argv[])
{
    ignoreFileSizeSignal();
    const CommandLine options = readCommandLine(argc, argv);
    if (options.exitCode)
        return *options.exitCode;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvorix"));
    QApplication::setApplicationVersion(QStringLiteral(HALVORIX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("halvorix"));

    if (options.simulate && !useSimulatorBeside(QCoreApplication::applicationDirPath()))
        return 1;
    // Nothing is written without a home folder, and only one program at a time writes there.
    if (const std::optional<QString> problem = homeFolderProblem())
        return refuseToStart(*problem);
    InstanceLock lock;
    if (!lock.tryLock())
        return refuseToStart(lock.problem());

    MainWindow window;
    HalvorixAppDelegate controller(&window);
    const QString programmer = HalvorixAppDelegate::programmerPath();
    if (QFileInfo(programmer).fileName().endsWith(QLatin1String("pk2cmd-sim"))) {
        window.setWindowTitle(QStringLiteral("Halvorix (simulated module)[*]"));
        std::fprintf(stderr, "halvorix: no programmer in use, running on the simulated module (%s)\n",
                     qPrintable(programmer));
    }
    controller.awakeFromNib();
    window.show();
    controller.applicationDidFinishLaunching();
    // For start-up measurements: quit as soon as the shown window leaves the event loop idle.
    if (qEnvironmentVariableIntValue("HALVORIX_EXIT_WHEN_IDLE") == 1)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
