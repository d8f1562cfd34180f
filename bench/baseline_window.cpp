// The start-up baseline: a bare main window, shown, with the same "exit once idle" switch as
// the program (HALVORIX_EXIT_WHEN_IDLE=1 quits as soon as the event loop has nothing to do).
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    if (qEnvironmentVariableIntValue("HALVORIX_EXIT_WHEN_IDLE") == 1)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
