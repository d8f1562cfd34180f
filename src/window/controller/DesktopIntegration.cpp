// The program's place on the desktop: the Edit menu's undo and redo of the draft's edits, the desktop's standard
// shortcuts, the release notes window and the About box.
#include "controller/DesktopIntegration.h"

#include "ui/Alerts.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QUndoStack>
#include <QVBoxLayout>

// The resources (icon, release notes) live in the window library, a static library, so they
// are registered here; this also makes the window icon available to start-up. (Qt's macro
// declares a function, so it is used outside any namespace.)
static void registerResources() { Q_INIT_RESOURCE(halvorix); }

void desktop::installActions(MainWindow &window, QUndoStack &edits)
{
    registerResources();
    Ui::MainWindow &ui = window.ui;

    // Where the desktop has a standard key for an action, use it (it may list several keys);
    // where it has none, the action keeps the key of the window's layout.
    const std::pair<QAction *, QKeySequence::StandardKey> standardKeys[] = {
        {ui.actionSave, QKeySequence::Save},
        {ui.actionRefresh, QKeySequence::Refresh},
        {ui.actionQuit, QKeySequence::Quit},
        {ui.actionReleaseNotes, QKeySequence::HelpContents},
    };
    for (const auto &[action, key] : standardKeys) {
        if (!QKeySequence::keyBindings(key).isEmpty())
            action->setShortcuts(key);
    }

    // Undo and redo step through the draft's edits: values, modes, tube types, name, notes, a
    // profile applied and a discard.
    auto *edit = new QMenu(QObject::tr("&Edit"), ui.menubar);
    edit->setObjectName(QStringLiteral("menuEdit"));
    ui.menubar->insertMenu(ui.menuModule->menuAction(), edit);
    QAction *undo = edits.createUndoAction(edit, QObject::tr("&Undo"));
    undo->setObjectName(QStringLiteral("actionUndo"));
    undo->setShortcuts(QKeySequence::Undo);
    QAction *redo = edits.createRedoAction(edit, QObject::tr("&Redo"));
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcuts(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
}

void desktop::displayReleaseNotes(QWidget &window)
{
    // One window, made when first asked for and kept as the main window's child.
    QWidget *notes = window.findChild<QWidget *>(QStringLiteral("relNotesWin"), Qt::FindDirectChildrenOnly);
    if (!notes) {
        notes = new QWidget(&window, Qt::Window);
        notes->setObjectName(QStringLiteral("relNotesWin"));
        notes->setWindowTitle(QObject::tr("Halvorix Release Notes"));
        auto *layout = new QVBoxLayout(notes);
        auto *view = new QTextBrowser(notes);
        view->setObjectName(QStringLiteral("relNotesTextField"));
        view->setAccessibleName(QObject::tr("Release notes"));
        view->setOpenExternalLinks(true);
        layout->addWidget(view);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, notes);
        buttons->setObjectName(QStringLiteral("relNotesButtons"));
        QObject::connect(buttons, &QDialogButtonBox::rejected, notes, &QWidget::close);
        layout->addWidget(buttons);
        // Esc and the desktop's close key (Ctrl+W) close it, as they close a dialog.
        QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
        for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
            if (!closeKeys.contains(key))
                closeKeys.append(key);
        }
        for (const QKeySequence &key : std::as_const(closeKeys)) {
            auto *shortcut = new QShortcut(key, notes);
            QObject::connect(shortcut, &QShortcut::activated, notes, &QWidget::close);
        }
        notes->resize(620, 680);
    }
    // A missing resource leaves the view as it was; the window is shown anyway.
    auto *view = notes->findChild<QTextBrowser *>(QStringLiteral("relNotesTextField"));
    QFile text(QStringLiteral(":/ReleaseNotes.html"));
    if (text.open(QIODevice::ReadOnly))
        view->setHtml(QString::fromUtf8(text.readAll()));
    notes->show();
    notes->raise();
    notes->activateWindow();
}

void desktop::showAbout(Alerts &alerts)
{
    QString version = QApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(HALVORIX_VERSION);
    AlertRequest about;
    about.title = QObject::tr("About Halvorix");
    about.message = QObject::tr("Halvorix configurator %1").arg(version);
    about.informativeText = QObject::tr("Reads and changes the settings of a Halvorix tube-amplifier module "
                               "through its EEPROM programmer, and keeps a history of every change.");
    alerts.run(about);
}
