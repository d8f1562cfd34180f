// Keyboard and layout: the tab order in the order the page reads, the history page's keys back,
// and the Connect button's Enter.
#include "controller/HalvorixAppDelegate.h"

#include "controller/HistoryPage.h"

#include "ui/MainWindow.h"

#include <QAction>
#include <QLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QTabBar>

namespace {
constexpr int kHistoryPage = 2;
} // namespace

void HalvorixAppDelegate::installKeyboard()
{
    Ui::MainWindow &ui = window_->ui;
    // Top to bottom, left to right, as the device page reads; Tab goes on into the history page's
    // controls only when that page is shown, and wraps from the last control to the first.
    const QList<QWidget *> order{
        ui.sleuthButton, ui.txtAmpName,  ui.btnEditAmpName, ui.btnSaveAmpName, ui.txtNotes,
        ui.cbTubeType1,  ui.cbTubeType2, ui.cbTubeType3,    ui.cbTubeType4,    ui.txtBCAP1,
        ui.txtBCAP2,     ui.txtBCAP3,    ui.txtBCAP4,       ui.btnIndBCAP,     ui.txtBCI1,
        ui.txtBCI2,      ui.txtBCI3,     ui.txtBCI4,        ui.btnIndBCI,      ui.txtFC1,
        ui.txtFC2,       ui.btnEditFC,   ui.txtFT,          ui.txtAT,          ui.btnResetTSH,
        ui.btnResetDWA,  ui.btnResetF1,  ui.btnResetF2,     ui.btnResetF3,     ui.btnResetF4,
        ui.btnRefresh,   ui.btnHistory,  ui.btnDisconnect,  ui.btnSave,        ui.cbDeviceID,
        ui.btnFilter,    ui.tableView,   ui.btnBack,        ui.btnRefresh2,    ui.btnRestore,
    };
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // The pages are changed by the window's buttons; the hidden tab bar takes no focus, so Tab
    // wraps from the last control to the first.
    ui.tabMain->setFocusPolicy(Qt::NoFocus);
    ui.tabMain->tabBar()->setFocusPolicy(Qt::NoFocus);
    // Enter presses Connect when it has the focus, as in a dialog.
    ui.sleuthButton->setAutoDefault(true);

    // Esc and Alt+Left leave the history page, as Back does.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *back = new QShortcut(key, ui.tabHistory, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(back, &QShortcut::activated, this, [this] {
            if (tabMain.indexOfSelectedTabViewItem() == kHistoryPage && history_->btnBack.isEnabled())
                history_->btnBack.button()->click();
        });
    }

    // The window's minimum size is its layout's (no fixed minimum overrides it), so it grows
    // with what the page shows and nothing overlaps or is cut below it.
}
