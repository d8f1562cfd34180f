// The start-up baseline: a bare main window, shown, with the same switch as the program
// (HALVORIX_EXIT_WHEN_PAINTED=1 quits once the window's first frame has been painted). With
// --text the window shows one line of text, so it also loads the system's fonts as any window
// with text does.
#include <QApplication>
#include <QEvent>
#include <QLabel>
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
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--text"))
        window.setCentralWidget(new QLabel(QStringLiteral("Halvorix"), &window));
    QuitAfterFirstFrame quitAfterFirstFrame;
    if (qEnvironmentVariableIntValue("HALVORIX_EXIT_WHEN_PAINTED") == 1)
        window.installEventFilter(&quitAfterFirstFrame);
    window.show();
    return app.exec();
}
