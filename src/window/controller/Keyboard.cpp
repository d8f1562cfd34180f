// Keyboard and layout: the tab order in the order the page reads, the history page's keys back,
// and the Connect button's Enter.
#include "controller/HalvorixAppDelegate.h"

#include "controller/HistoryPage.h"

#include "ui/MainWindow.h"
#include "ui/PageLayout.h"

#include <QAction>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QTabBar>

namespace {
constexpr int kHistoryPage = 2;

// Keeps a field from taking Undo and Redo for itself, so their shortcuts reach the actions.
class UndoKeysPass : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
                if (event->type() == QEvent::ShortcutOverride)
                    event->ignore(); // not the field's: the shortcut map gives it to the action
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void HalvorixAppDelegate::installKeyboard()
{
    Ui::MainWindow &ui = window_->ui;
    // Connect, then the device page row by row as it is laid out, left to right; Tab goes on
    // into the history page's controls only when that page is shown, and wraps from the last
    // control to the first.
    QList<QWidget *> order{ui.sleuthButton};
    order += readingOrder(ui.layoutDevice);
    order += {ui.cbDeviceID, ui.btnFilter, ui.tableView, ui.btnBack, ui.btnRefresh2, ui.btnRestore};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // The pages are changed by the window's buttons; the hidden tab bar takes no focus, so Tab
    // wraps from the last control to the first.
    ui.tabMain->setFocusPolicy(Qt::NoFocus);
    ui.tabMain->tabBar()->setFocusPolicy(Qt::NoFocus);
    // Enter presses Connect when it has the focus, as in a dialog.
    ui.sleuthButton->setAutoDefault(true);

    // Esc stops a read in progress, wherever the focus is; otherwise Esc and Alt+Left leave
    // the history page, as Back does.
    const auto back = [this] {
        if (tabMain.indexOfSelectedTabViewItem() == kHistoryPage && history_->btnBack.isEnabled())
            history_->btnBack.button()->click();
    };
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window_, nullptr, nullptr, Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this, back] {
        const RunState state = session_.state();
        if (state == RunState::Reading || state == RunState::ReadingBack)
            session_.stop();
        else
            back();
    });
    auto *altLeft = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), ui.tabHistory, nullptr, nullptr,
                                  Qt::WidgetWithChildrenShortcut);
    connect(altLeft, &QShortcut::activated, this, back);

    // Undo and Redo in a text field step through the program's edits, not the field's own
    // typing history (which would go back through earlier reads): the field lets the keys pass
    // to the Edit menu's actions.
    auto *undoKeys = new UndoKeysPass(window_);
    for (QLineEdit *field : window_->findChildren<QLineEdit *>())
        field->installEventFilter(undoKeys);

    // The window's minimum size is its layout's (no fixed minimum overrides it), so it grows
    // with what the page shows and nothing overlaps or is cut below it.
}
