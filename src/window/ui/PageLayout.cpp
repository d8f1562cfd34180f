#include "ui/PageLayout.h"

#include "ui_MainWindow.h"

#include <QCoreApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>

QSize ContentScrollArea::sizeHint() const
{
    const int frame = 2 * frameWidth();
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    return content + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
}

void scrollDevicePage(Ui::MainWindow &ui)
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
    auto *scroll = new ContentScrollArea(ui.pageDevice);
    scroll->setObjectName(QStringLiteral("deviceScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    scroll->setWidget(content);
    ui.layoutDevice->insertWidget(0, scroll);
    // The spacer between the boxes and the buttons moves below the buttons.
    ui.layoutDevice->removeItem(ui.spacerDevice);
    ui.layoutDevice->addItem(ui.spacerDevice);
}

void fitToScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    // The layout's minimum as the pages are now: the nested layouts' pending requests first,
    // or the window's minimum is that of their last layout.
    window->ensurePolished();
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout *layout = window->layout())
        layout->activate();
    const QRect free = screen->availableGeometry();
    // The frame the window manager adds is not known before the window is shown: leave room for it.
    const QSize room = free.size() - QSize(16, 48);
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSizeHint());
    window->resize(size);
    window->move(free.center() - QPoint(size.width() / 2, size.height() / 2));
}
