#pragma once
// The window's layout at any size: the device page's settings scroll when the window is
// smaller than they are, while the page's buttons stay in view below them; the first window is
// fitted to the screen it opens on.
#include <QScrollArea>

class QLayout;
class QWidget;
namespace Ui {
class DeviceForm;
}

// A scroll area that asks for the whole of its content's size, so the page shows all of it
// when there is room and scrolls down when there is not; it is never narrower than its
// content's minimum, so it never scrolls sideways.
class ContentScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

void scrollDevicePage(Ui::DeviceForm &ui);

// The controls of a page laid out by this layout in the order it reads: a grid row by row, left
// to right, nested layouts and a scroll area's content where they stand. Tab stops at those
// that take the focus at the time.
QList<QWidget *> readingOrder(const QLayout *layout);

// Tab goes through the widgets in this order, also through those that take the focus only later.
void chainTabOrder(const QList<QWidget *> &order);

// Lays the window out again from its widgets as they are now, as its first show would not.
void refreshLayouts(QWidget *window);

// Shrinks the window to the screen's free area when it is larger (never below its layout's
// minimum), and centres it there.
void fitToScreen(QWidget *window);

// Keeps a page with word-wrapped text at least as tall as that text needs at the page's
// narrowest: a window's minimum counts a wrapped label's lines at its preferred width, so a
// longer text would otherwise be squeezed over its neighbours. Call it when such a text changes.
void reserveWrappedHeight(QWidget *page);
