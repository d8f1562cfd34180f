#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    ui.setupUi(this); // the device and history pages are built from their own forms when first shown
}

QMenu *MainWindow::settingsMenu()
{
    if (auto *menu = menuBar()->findChild<QMenu *>(QStringLiteral("menuSettings"), Qt::FindDirectChildrenOnly))
        return menu;
    auto *menu = new QMenu(tr("&Settings"), menuBar());
    menu->setObjectName(QStringLiteral("menuSettings"));
    menuBar()->insertMenu(ui.menuHelp->menuAction(), menu);
    return menu;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (shouldClose && !shouldClose())
        event->ignore();
    else
        event->accept();
}
