// Keyboard and layout: the tab order in the order the page reads, the history page's keys back,
// and the Connect button's Enter.
#include "controller/Keyboard.h"

#include "controller/HistoryPage.h"
#include "session/ModuleSession.h"
#include "ui/FormPage.h"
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

// After Connect and the device page, the history page's controls; Tab goes on into them only
// when that page is shown, and wraps from the last control to the first.
constexpr const char *kHistoryTabOrder[] = {"cbDeviceID", "btnFilter", "tableView", "btnBack", "btnRefresh2", "btnRestore"};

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
// The order over the controls built so far; a page built later joins it then.
void joinKeyboard(MainWindow *window_)
{
    // Connect, then the device page row by row as it is laid out, left to right.
    QList<QWidget *> order;
    if (auto *connect = window_->findChild<QWidget *>(QStringLiteral("sleuthButton")))
        order.append(connect);
    if (auto *device = window_->findChild<QWidget *>(QStringLiteral("pageDevice")); device && device->layout())
        order += readingOrder(device->layout());
    for (const char *name : kHistoryTabOrder)
        if (auto *widget = window_->findChild<QWidget *>(QLatin1StringView(name)))
            order.append(widget);
    chainTabOrder(order);

    // Undo and Redo in a text field step through the program's edits, not the field's own
    // typing history (which would go back through earlier reads): the field lets the keys pass
    // to the Edit menu's actions.
    QObject *undoKeys = window_->findChild<QObject *>(QStringLiteral("undoKeysPass"), Qt::FindDirectChildrenOnly);
    if (!undoKeys) {
        undoKeys = new UndoKeysPass(window_);
        undoKeys->setObjectName(QStringLiteral("undoKeysPass"));
    }
    for (QLineEdit *field : window_->findChildren<QLineEdit *>())
        field->installEventFilter(undoKeys);
}

} // namespace

void keyboard::install(MainWindow &window, ModuleSession &session, FormPage &devicePage, HistoryPage &history)
{
    Ui::MainWindow &ui = window.ui;
    joinKeyboard(&window);
    // A page built later joins the tab order and the undo keys then.
    for (FormPage *page : {&devicePage, &history.page()})
        QObject::connect(page, &FormPage::built, &window, [&window] { joinKeyboard(&window); });

    // The pages are changed by the window's buttons; the page stack takes no focus, so Tab
    // wraps from the last control to the first.
    ui.tabMain->setFocusPolicy(Qt::NoFocus);
    // Enter presses Connect when it has the focus, as in a dialog.
    ui.sleuthButton->setAutoDefault(true);

    // Esc stops a read in progress, wherever the focus is; otherwise Esc and Alt+Left leave
    // the history page, as Back does.
    const auto back = [&ui, &history] {
        if (ui.tabMain->currentIndex() == kHistoryPage && history.btnBack.isEnabled())
            history.btnBack.button()->click();
    };
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window, nullptr, nullptr, Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, [&session, back] {
        const RunState state = session.runs().state();
        if (state == RunState::Reading || state == RunState::ReadingBack)
            session.runs().stop();
        else
            back();
    });
    auto *altLeft = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), ui.tabHistory, nullptr, nullptr,
                                  Qt::WidgetWithChildrenShortcut);
    QObject::connect(altLeft, &QShortcut::activated, &window, back);

    // The window's minimum size is its layout's (no fixed minimum overrides it), so it grows
    // with what the page shows and nothing overlaps or is cut below it.
}
