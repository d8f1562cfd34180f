#include "ReportChart.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace {

// The lines drawn: which story series, how, and the legend's words.
struct ChartLine {
    int series; // index into kStorySeries and StoryPoint::values
    QColor color;
    Qt::PenStyle style;
    bool rightAxis; // hours
    const char *label;
};

const ChartLine kLines[] = {
    {0, QColor(0x1f, 0x77, 0xb4), Qt::SolidLine, false, "Bias with audio 1"},
    {1, QColor(0xd6, 0x27, 0x28), Qt::SolidLine, false, "2"},
    {2, QColor(0x2c, 0xa0, 0x2c), Qt::SolidLine, false, "3"},
    {3, QColor(0x94, 0x67, 0xbd), Qt::SolidLine, false, "4"},
    {4, QColor(0x1f, 0x77, 0xb4), Qt::DashLine, false, "Idle bias 1"},
    {5, QColor(0xd6, 0x27, 0x28), Qt::DashLine, false, "2"},
    {6, QColor(0x2c, 0xa0, 0x2c), Qt::DashLine, false, "3"},
    {7, QColor(0x94, 0x67, 0xbd), Qt::DashLine, false, "4"},
    {10, QColor(0x55, 0x55, 0x55), Qt::DotLine, true, "Service hours (right)"},
};

struct Range {
    double low = 0, high = 1;
    double at(double value, double from, double to) const
    {
        return high > low ? from + (value - low) / (high - low) * (to - from) : (from + to) / 2;
    }
};

// A range from zero to a round number at or above the largest value.
Range roundedUp(double largest)
{
    if (largest <= 0)
        return {0, 1};
    const double step = std::pow(10.0, std::floor(std::log10(largest)));
    return {0, std::ceil(largest / step) * step};
}

} // namespace

QImage reportChart(const AmpStory &story, QSize size)
{
    if (story.points.isEmpty() || size.isEmpty())
        return {};
    double mA = 0, hours = 0;
    for (const StoryPoint &point : story.points)
        for (const ChartLine &line : kLines)
            if (const std::optional<int> v = point.values[std::size_t(line.series)])
                (line.rightAxis ? hours : mA) = std::max(line.rightAxis ? hours : mA, double(*v));
    const Range left = roundedUp(mA), right = roundedUp(hours);
    const Range time{double(story.points.first().time.toSecsSinceEpoch()),
                     double(story.points.last().time.toSecsSinceEpoch())};

    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(10, size.height() / 24));
    p.setFont(font);
    const int text = p.fontMetrics().height();
    const QRectF plot(text * 4, text * 2.5, size.width() - text * 8, size.height() - text * 4.5);

    // Frame, the axes' end values and the first and last dates.
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(plot);
    const auto label = [&p](const QRectF &box, int flags, const QString &words) { p.drawText(box, flags, words); };
    const qreal side = text * 3.8;
    label({0, plot.top() - text / 2.0, side, qreal(text)}, Qt::AlignRight, QStringLiteral("%1 mA").arg(left.high));
    label({0, plot.bottom() - text / 2.0, side, qreal(text)}, Qt::AlignRight, QStringLiteral("0"));
    label({plot.right() + text * 0.2, plot.top() - text / 2.0, side, qreal(text)}, Qt::AlignLeft,
          QStringLiteral("%1 h").arg(right.high));
    label({plot.right() + text * 0.2, plot.bottom() - text / 2.0, side, qreal(text)}, Qt::AlignLeft, QStringLiteral("0"));
    const QString format = QStringLiteral("yyyy-MM-dd");
    label({plot.left(), plot.bottom() + 2, plot.width(), qreal(text)}, Qt::AlignLeft,
          story.points.first().time.toString(format));
    label({plot.left(), plot.bottom() + 2, plot.width(), qreal(text)}, Qt::AlignRight,
          story.points.last().time.toString(format));

    // One line per series; a record without the value leaves a gap.
    qreal legendX = plot.left();
    for (const ChartLine &line : kLines) {
        const Range &range = line.rightAxis ? right : left;
        QPen pen(line.color, std::max(1.5, size.height() / 220.0), line.style);
        p.setPen(pen);
        QPainterPath path;
        bool drawing = false;
        for (const StoryPoint &point : story.points) {
            const std::optional<int> v = point.values[std::size_t(line.series)];
            if (!v) {
                drawing = false;
                continue;
            }
            const QPointF at(time.at(double(point.time.toSecsSinceEpoch()), plot.left(), plot.right()),
                             range.at(*v, plot.bottom(), plot.top()));
            if (drawing)
                path.lineTo(at);
            else
                path.moveTo(at);
            drawing = true;
            p.drawEllipse(at, pen.widthF(), pen.widthF());
        }
        p.drawPath(path);
        // The legend along the top.
        const qreal y = text * 1.2;
        p.drawLine(QPointF(legendX, y), QPointF(legendX + text * 1.5, y));
        p.setPen(Qt::black);
        const QString words = QString::fromLatin1(line.label);
        p.drawText(QPointF(legendX + text * 1.8, y + text / 3.0), words);
        legendX += text * 2.4 + p.fontMetrics().horizontalAdvance(words);
    }
    return image;
}
