// The start-up baselines, shown with the same switch as the program (HALVORIX_EXIT_WHEN_PAINTED=1
// quits once the window's first frame has been painted):
//   (no option)  a bare main window;
//   --text       a bare main window showing one line of text, so it also loads the system's
//                fonts as any window with text does;
//   --floor      the reference floor: a main window built in code at the program's size with
//                the program's menus and entries, its start page (with the History… and
//                Check Programmer… buttons the program adds to it) and the status bar, and
//                nothing the program does not show at its first frame (no page frame around the
//                start page, no shortcuts, no status lines, no wrapped text).
#include "app/FirstFrameQuit.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>

namespace {
void addMenus(QMainWindow &window)
{
    const auto menu = [&window](const char *title, std::initializer_list<const char *> entries) {
        QMenu *m = window.menuBar()->addMenu(QString::fromUtf8(title));
        for (const char *entry : entries) {
            if (!*entry)
                m->addSeparator();
            else
                m->addAction(QString::fromUtf8(entry));
        }
        return m;
    };
    menu("&File", {"Export &History…", "", "Save Application Data", "", "Browse &History…", "E&xport Settings…",
                   "&Apply Settings…", "Service &Report…", "&Quit"});
    menu("&Edit", {"&Undo", "&Redo"});
    menu("&Module", {"&Connect", "&Read Again", "&Save to Module", "&History", "", "&Backups…", "&EEPROM…", "&Disconnect"});
    QMenu *programmer = menu("&Programmer", {"&Check Programmer…"});
    QMenu *advanced = programmer->addMenu(QStringLiteral("&Advanced"));
    advanced->addAction(QStringLiteral("Read Addresses 0x67-0x7F"));
    advanced->addAction(QStringLiteral("Read Device into Hex File"));
    advanced->addSeparator();
    advanced->addAction(QStringLiteral("Program from Hex File..."));
    menu("&View", {"Programmer &Output"});
    menu("&Settings", {"&Programmer…", "&Report…"});
    menu("&Help", {"&Release Notes…", "Save Support &Bundle…", "&About Halvorix…"});
}

QWidget *startPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    auto *title = new QLabel(QStringLiteral("Halvorix module configurator"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QStringLiteral("Plug the programmer into USB and its cable onto the halvorix module, "
                                                "switch the amplifier on, then press Connect.")),
                      0, Qt::AlignHCenter);
    auto *connect = new QPushButton(QStringLiteral("Connect"));
    connect->setMinimumSize(220, 48);
    layout->addWidget(connect, 0, Qt::AlignHCenter);
    layout->addWidget(new QPushButton(QStringLiteral("History…")), 0, Qt::AlignHCenter);
    // The programmer lines as the program's first frame shows them: the programmer in use (the
    // benchmark's simulator, HALVORIX_PK2CMD) and its check, which starts after that frame.
    const QString programmer = qEnvironmentVariable("HALVORIX_PK2CMD", QStringLiteral("/usr/bin/pk2cmd"));
    layout->addWidget(new QLabel(QStringLiteral("Programmer: %1").arg(programmer)), 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QStringLiteral("Checking the programmer %1 \u2026").arg(programmer)), 0, Qt::AlignHCenter);
    layout->addWidget(new QPushButton(QStringLiteral("Check Programmer…")), 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

void buildFloor(QMainWindow &window)
{
    window.resize(980, 720);
    addMenus(window);
    window.setCentralWidget(startPage());
    window.statusBar()->showMessage(QString());
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    const QString option = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (option == QLatin1String("--text"))
        window.setCentralWidget(new QLabel(QStringLiteral("Halvorix"), &window));
    else if (option == QLatin1String("--floor"))
        buildFloor(window);
    QuitAfterFirstFrame quitAfterFirstFrame;
    if (qEnvironmentVariableIntValue("HALVORIX_EXIT_WHEN_PAINTED") == 1)
        window.installEventFilter(&quitAfterFirstFrame);
    // For quit measurements (HALVORIX_QUIT_WHEN_IDLE set): a second after the start the window
    // is closed, the moment printed first as the program prints it.
    if (!qEnvironmentVariableIsEmpty("HALVORIX_QUIT_WHEN_IDLE"))
        QTimer::singleShot(1000, &window, [&window] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("quit %lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
            window.close();
        });
    window.show();
    return app.exec();
}
