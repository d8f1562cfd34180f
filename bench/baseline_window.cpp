// The start-up baseline: a bare main window, shown, with the same switch as the program
// (HALVORIX_EXIT_WHEN_PAINTED=1 quits once the window's first frame has been painted).
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

namespace {
class QuitAfterFirstFrame : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !quitting_) {
            quitting_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool quitting_ = false;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    QuitAfterFirstFrame quitAfterFirstFrame;
    if (qEnvironmentVariableIntValue("HALVORIX_EXIT_WHEN_PAINTED") == 1)
        window.installEventFilter(&quitAfterFirstFrame);
    window.show();
    return app.exec();
}
