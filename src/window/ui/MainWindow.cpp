#include "ui/MainWindow.h"

#include <QCloseEvent>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    ui.setupUi(this);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (shouldClose && !shouldClose())
        event->ignore();
    else
        event->accept();
}
