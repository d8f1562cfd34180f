#include "ui/MainWindow.h"

#include "ui/PageLayout.h"
#include "ui/ValueLabels.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    ui.setupUi(this);
    applyValueLabels(ui);
    scrollDevicePage(ui);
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
