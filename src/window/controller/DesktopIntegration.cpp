// The program's place on the desktop: the Edit menu's undo and redo of the draft's edits, the desktop's standard
// shortcuts, the release notes window and the About box.
#include "controller/HalvorixAppDelegate.h"

#include "controller/UnsentEdits.h"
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

bool HalvorixAppDelegate::installDesktopActions()
{
    // The resources (icon, release notes) live in the window library, a static library, so they
    // are registered here; this also makes the window icon available to start-up.
    Q_INIT_RESOURCE(halvorix);
    Ui::MainWindow &ui = window_->ui;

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
    auto *edit = new QMenu(tr("&Edit"), ui.menubar);
    edit->setObjectName(QStringLiteral("menuEdit"));
    ui.menubar->insertMenu(ui.menuModule->menuAction(), edit);
    QAction *undo = edits_->editStack()->createUndoAction(edit, tr("&Undo"));
    undo->setObjectName(QStringLiteral("actionUndo"));
    undo->setShortcuts(QKeySequence::Undo);
    QAction *redo = edits_->editStack()->createRedoAction(edit, tr("&Redo"));
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcuts(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    return true;
}

void HalvorixAppDelegate::displayReleaseNotes(QObject *)
{
    if (!releaseNotesWindow_) {
        releaseNotesWindow_ = new QWidget(window_, Qt::Window);
        releaseNotesWindow_->setObjectName(QStringLiteral("relNotesWin"));
        releaseNotesWindow_->setWindowTitle(tr("Halvorix Release Notes"));
        auto *layout = new QVBoxLayout(releaseNotesWindow_);
        auto *view = new QTextBrowser(releaseNotesWindow_);
        view->setObjectName(QStringLiteral("relNotesTextField"));
        view->setAccessibleName(tr("Release notes"));
        view->setOpenExternalLinks(true);
        layout->addWidget(view);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, releaseNotesWindow_);
        buttons->setObjectName(QStringLiteral("relNotesButtons"));
        connect(buttons, &QDialogButtonBox::rejected, releaseNotesWindow_, &QWidget::close);
        layout->addWidget(buttons);
        // Esc and the desktop's close key (Ctrl+W) close it, as they close a dialog.
        QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
        for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
            if (!closeKeys.contains(key))
                closeKeys.append(key);
        }
        for (const QKeySequence &key : std::as_const(closeKeys)) {
            auto *shortcut = new QShortcut(key, releaseNotesWindow_);
            connect(shortcut, &QShortcut::activated, releaseNotesWindow_, &QWidget::close);
        }
        releaseNotesWindow_->resize(620, 680);
    }
    // A missing resource leaves the view as it was; the window is shown anyway.
    auto *view = releaseNotesWindow_->findChild<QTextBrowser *>(QStringLiteral("relNotesTextField"));
    QFile notes(QStringLiteral(":/ReleaseNotes.html"));
    if (notes.open(QIODevice::ReadOnly))
        view->setHtml(QString::fromUtf8(notes.readAll()));
    releaseNotesWindow_->show();
    releaseNotesWindow_->raise();
    releaseNotesWindow_->activateWindow();
}

void HalvorixAppDelegate::showAbout(QObject *)
{
    QString version = QApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(HALVORIX_VERSION);
    AlertRequest about;
    about.title = tr("About Halvorix");
    about.message = tr("Halvorix configurator %1").arg(version);
    about.informativeText = tr("Reads and changes the settings of a Halvorix tube-amplifier module "
                               "through its EEPROM programmer, and keeps a history of every change.");
    alerts_.run(about);
}
