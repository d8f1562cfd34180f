#include "ui/MainWindow.h"

#include "ui/PageLayout.h"
#include "ui/ValueLabels.h"

#include <QCloseEvent>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    ui.setupUi(this);
    applyValueLabels(ui);
    scrollDevicePage(ui);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (shouldClose && !shouldClose())
        event->ignore();
    else
        event->accept();
}
