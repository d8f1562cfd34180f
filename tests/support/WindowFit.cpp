#include "support/WindowFit.h"

#include "history/HistoryPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QStyle>
#include <QTableView>

void useScreen(QSize pixels, const QByteArray &scale)
{
    // The process id in the name keeps test programs that run at the same time from overwriting
    // each other's file.
    const QString config = QDir::temp().filePath(QStringLiteral("halvorix-screen-%1.json").arg(QCoreApplication::applicationPid()));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(config));
    file.write(QStringLiteral(R"({"windowFrameMargins": false, "screens": [{"name": "screen", "x": 0, "y": 0,
        "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(pixels.width())
                   .arg(pixels.height())
                   .toUtf8());
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(config).toUtf8());
    // The file fixes a pixel ratio of 1, so the scale comes from here: with "2", a screen of
    // 1280x800 pixels gives the window 640x400 units to fit in.
    qputenv("QT_SCALE_FACTOR", scale);
}

void settleLayouts()
{
    // Laying out one widget can post a request for its parent, so a single pass may leave work
    // behind. The fixed count also ends the loop when requests keep coming.
    for (int pass = 0; pass < 5; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

namespace {

bool shown(const QWidget *widget, const QWidget *window) { return widget->isVisibleTo(window) && widget->isVisible(); }

// Compares the widgets placed directly in one layout. A nested layout is checked by its own call
// with its own list, so widgets of two different levels are not compared with each other.
void checkLayout(const QLayout *layout, const QWidget *window, QStringList &faults)
{
    QList<QWidget *> widgets;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget(); w && shown(w, window))
            widgets.append(w);
        if (QLayout *inner = item->layout())
            checkLayout(inner, window, faults);
    }
    for (QWidget *w : widgets) {
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap() && w->width() < w->minimumSizeHint().width())
            faults.append(w->objectName() + QStringLiteral(" is narrower than its text"));
        // The pointer comparison takes a pair once, so an overlap gives one line, not two. Widgets
        // that merely touch do not intersect: x 0 to 9 and x 10 to 19 pass.
        for (QWidget *other : widgets)
            if (w < other && w->geometry().intersects(other->geometry()))
                faults.append(w->objectName() + QStringLiteral(" overlaps ") + other->objectName());
    }
}

// The form's own widgets (those with a name) that their parent cuts off: a part of one lies
// outside the widget it is drawn in. The device page's content may run below its area, which
// scrolls, but not past its sides.
QStringList clippedWidgets(const QWidget *window, const QScrollArea *scroll)
{
    QStringList faults;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        const QWidget *parent = widget->parentWidget();
        if (!parent || widget->isWindow() || !shown(widget, window) || widget->objectName().isEmpty()
            || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // Both rectangles are in the parent's coordinates, so they compare directly. right() is
        // the last column inside: 99 for a width of 100 from 0.
        const QRect room = parent->rect();
        const QRect where = widget->geometry();
        const bool scrolls = scroll && widget == scroll->widget();
        const bool fits = scrolls ? where.left() >= room.left() && where.right() <= room.right() : room.contains(where);
        if (!fits)
            faults.append(QStringLiteral("%1 (%2,%3 %4x%5) is cut off by %6 (%7x%8)")
                              .arg(widget->objectName())
                              .arg(where.x())
                              .arg(where.y())
                              .arg(where.width())
                              .arg(where.height())
                              .arg(parent->objectName().isEmpty() ? QString::fromLatin1(parent->metaObject()->className())
                                                                  : parent->objectName())
                              .arg(room.width())
                              .arg(room.height()));
    }
    return faults;
}

// Texts drawn cut to "…": a cell of a table whose text does not fit it (wrapped when the
// table wraps) or that lies past the table's side, a text of a chart that the chart shortened.
QStringList cutTexts(const QWidget *window)
{
    QStringList faults;
    for (const QTableView *table : window->findChildren<QTableView *>()) {
        if (!shown(table, window))
            continue;
        const QAbstractItemModel *model = table->model();
        const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        const QFontMetrics metrics(table->font());
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                const QString text = index.data().toString();
                const QRect cell = table->visualRect(index);
                if (text.isEmpty() || table->isRowHidden(row) || table->isColumnHidden(column))
                    continue;
                const int width = cell.width() - margins;
                const QRect needed = metrics.boundingRect(QRect(0, 0, width, 1 << 20),
                                                          table->wordWrap() ? Qt::TextWordWrap : 0, text);
                // A cell past the table's side is seen only by scrolling sideways, as cut as one too narrow.
                if (needed.width() > width || needed.height() > cell.height() || cell.right() >= table->viewport()->width())
                    faults.append(QStringLiteral("%1: \"%2\" needs %3x%4, its cell is %5x%6")
                                      .arg(table->objectName(), text)
                                      .arg(needed.width() + margins)
                                      .arg(needed.height())
                                      .arg(cell.width())
                                      .arg(cell.height()));
            }
        }
    }
    for (const QGraphicsView *view : window->findChildren<QGraphicsView *>()) {
        if (!shown(view, window) || !view->scene())
            continue;
        for (const QGraphicsItem *item : view->scene()->items()) {
            const auto *textItem = qgraphicsitem_cast<const QGraphicsTextItem *>(item);
            const QString text = textItem ? textItem->toPlainText() : QString();
            if (item->isVisible() && (text.contains(QChar(0x2026)) || text.contains(QLatin1String("..."))))
                faults.append(QStringLiteral("%1 shows \"%2\"").arg(view->objectName(), text));
        }
    }
    return faults;
}

} // namespace

QStringList windowFaults(MainWindow *window)
{
    QStringList faults;
    for (const QWidget *widget : window->findChildren<QWidget *>())
        if (widget->layout() && shown(widget, window))
            checkLayout(widget->layout(), window, faults);

    const QRect inside = window->rect();
    auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("deviceScroll"));
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!shown(button, window) || !button->window()->isAncestorOf(button) || button->window() != window)
            continue;
        // In the scroll area a button counts by where the area's content puts it.
        const QWidget *frame = scroll && scroll->widget()->isAncestorOf(button) ? scroll->widget() : window;
        const QRect where(button->mapTo(frame, QPoint(0, 0)), button->size());
        const QRect room = frame == window ? inside : scroll->widget()->rect();
        if (!room.contains(where))
            faults.append(button->objectName() + QStringLiteral(" is outside the window"));
    }
    if (scroll && shown(scroll, window) && !inside.contains(QRect(scroll->mapTo(window, QPoint(0, 0)), scroll->size())))
        faults.append(QStringLiteral("the device page's scroll area is outside the window"));
    if (scroll && shown(scroll, window)) {
        // The page scrolls up and down only: its content is as wide as the area shows.
        if (scroll->horizontalScrollBar()->isVisible())
            faults.append(QStringLiteral("the device page scrolls sideways"));
        if (scroll->widget()->width() > scroll->viewport()->width())
            faults.append(QStringLiteral("the device page's content (%1 px) is wider than its area (%2 px)")
                              .arg(scroll->widget()->width())
                              .arg(scroll->viewport()->width()));
    }
    faults += clippedWidgets(window, scroll);
    faults += cutTexts(window);
    const QRect screen = window->screen()->availableGeometry();
    if (!screen.contains(window->geometry()))
        faults.append(QStringLiteral("the window (%1x%2) is larger than the screen (%3x%4)")
                          .arg(window->width())
                          .arg(window->height())
                          .arg(screen.width())
                          .arg(screen.height()));
    return faults;
}

bool showOneAmplifiersHistory(AppHarness &h, bool story)
{
    QByteArray history;
    for (int month = 12; month >= 1; --month)
        history += QStringLiteral("2026-%1-05 09:30:00 +0000|4711|3|Stage amp|service %1|32|30|31|30|20|21|22|23|10|100|1|50|"
                                  "%2|%3|%4|1|0|2|0\n")
                       .arg(month, 2, 10, QLatin1Char('0'))
                       .arg(1000 + 100 * month)
                       .arg(600 + 60 * month)
                       .arg(400 + 40 * month)
                       .toUtf8();
    h.writeHomeFile(QStringLiteral("halvorix.txt"), history);
    HistoryPage &page = h.controller->history();
    QSignalSpy scanned(h.controller.get(), &HalvorixAppDelegate::historyScanned);
    page.doRefresh2(nullptr);
    if (!scanned.wait())
        return false;
    page.filter().cbDeviceID.selectItemAtIndex(1);
    page.doFilter(nullptr);
    if (!scanned.wait())
        return false;
    h.controller->tabMain.selectTabViewItemAtIndex(2);
    page.tableView.selectRow(0);
    HistoryPanel *panel = page.historyPanel();
    panel->tabs()->setCurrentIndex(story ? 1 : 0);
    settleLayouts();
    return !story || panel->storyChart();
}
