#include "ui/PageLayout.h"

#include "ui_DevicePage.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>

QSize ContentScrollArea::sizeHint() const
{
    const int frame = 2 * frameWidth();
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    return content + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
}

QSize ContentScrollArea::minimumSizeHint() const
{
    // Never narrower than the content can be: the page scrolls up and down, never sideways.
    const int frame = 2 * frameWidth();
    const int content = widget() ? widget()->minimumSizeHint().width() : 0;
    return {content + frame + verticalScrollBar()->sizeHint().width(), QScrollArea::minimumSizeHint().height()};
}

bool ContentScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // The content's new minimum becomes the area's own, so the window's layout follows it.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

namespace {

void collectLayout(const QLayout *layout, QList<QWidget *> &order);

void collectWidget(QWidget *widget, QList<QWidget *> &order)
{
    if (auto *scroll = qobject_cast<QScrollArea *>(widget); scroll && scroll->widget())
        widget = scroll->widget();
    // Every control but labels, also those that take no focus now (a locked field takes it once
    // unlocked).
    if (const QLayout *inner = widget->layout())
        collectLayout(inner, order);
    else if (!qobject_cast<QLabel *>(widget))
        order.append(widget);
}

void collectLayout(const QLayout *layout, QList<QWidget *> &order)
{
    // A grid's items by row, then column; a box's in its own order.
    struct Placed
    {
        int row;
        int column;
        QLayoutItem *item;
    };
    QList<Placed> items;
    const auto *grid = qobject_cast<const QGridLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        int row = 0, column = i, rowSpan = 1, columnSpan = 1;
        if (grid)
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        items.append({row, column, layout->itemAt(i)});
    }
    std::stable_sort(items.begin(), items.end(), [](const Placed &a, const Placed &b) {
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    });
    for (const Placed &placed : items) {
        if (const QLayout *inner = placed.item->layout())
            collectLayout(inner, order);
        else if (QWidget *widget = placed.item->widget())
            collectWidget(widget, order);
    }
}

} // namespace

QList<QWidget *> readingOrder(const QLayout *layout)
{
    QList<QWidget *> order;
    collectLayout(layout, order);
    return order;
}

void chainTabOrder(const QList<QWidget *> &order)
{
    // setTabOrder leaves out a widget that takes no focus now: each such one is lent the focus
    // while the chain is made, so a locked field stands in its place once it is unlocked.
    QList<QWidget *> lent;
    for (QWidget *widget : order)
        if (widget->focusPolicy() == Qt::NoFocus) {
            lent.append(widget);
            widget->setFocusPolicy(Qt::TabFocus);
        }
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    for (QWidget *widget : lent)
        widget->setFocusPolicy(Qt::NoFocus);
}

void scrollDevicePage(Ui::DeviceForm &ui)
{
    // The boxes go into the scroll area; the buttons' row stays below it, and the room a tall
    // window has is left below the buttons, so they stand right under the settings.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("deviceContent"));
    auto *boxes = new QVBoxLayout(content);
    boxes->setContentsMargins(0, 0, 0, 0);
    for (QWidget *box : {static_cast<QWidget *>(ui.boxInfo), static_cast<QWidget *>(ui.boxTubes),
                         static_cast<QWidget *>(ui.boxFault), static_cast<QWidget *>(ui.boxTimer)}) {
        ui.layoutDevice->removeWidget(box);
        boxes->addWidget(box);
    }
    auto *scroll = new ContentScrollArea(ui.layoutDevice->parentWidget());
    scroll->setObjectName(QStringLiteral("deviceScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from field to field inside; the area itself is no stop (it scrolls to the field).
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    scroll->setWidget(content);
    ui.layoutDevice->insertWidget(0, scroll);
    // The spacer between the boxes and the buttons moves below the buttons.
    ui.layoutDevice->removeItem(ui.spacerDevice);
    ui.layoutDevice->addItem(ui.spacerDevice);
}

void refreshLayouts(QWidget *window)
{
    // Before a window is first shown its widgets count as hidden, and a hidden widget's change
    // of size does not reach its parent's layout: every layout is asked again, and the
    // pending requests are run, so the window's minimum is that of its pages as they are now.
    window->ensurePolished();
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget *child : window->findChildren<QWidget *>()) {
        child->updateGeometry();
        if (QLayout *layout = child->layout())
            layout->invalidate();
    }
    if (QLayout *layout = window->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

void fitToScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    refreshLayouts(window);
    const QRect free = screen->availableGeometry();
    // The frame the window manager adds is not known before the window is shown: leave room for it.
    const QSize room = free.size() - QSize(16, 48);
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSizeHint());
    window->resize(size);
    window->move(free.center() - QPoint(size.width() / 2, size.height() / 2));
}

void reserveWrappedHeight(QWidget *page)
{
    QLayout *layout = page->layout();
    if (!layout || !layout->hasHeightForWidth())
        return;
    page->setMinimumHeight(0);
    page->setMinimumHeight(layout->totalHeightForWidth(layout->totalMinimumSize().width()));
}
