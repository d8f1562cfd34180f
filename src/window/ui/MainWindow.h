#pragma once
#include <QMainWindow>
#include <functional>

#include "ui_MainWindow.h"

// The main window, built from its Designer file. Closing it asks its delegate first.
class QMenu;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    Ui::MainWindow ui;
    // The Settings menu before Help, made by whichever page first puts an item into it.
    QMenu *settingsMenu();
    // Answers whether the window may close; unset means yes.
    std::function<bool()> shouldClose;

protected:
    void closeEvent(QCloseEvent *event) override;
};
