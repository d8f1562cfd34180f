#include "ReportChart.h"

#include "settings/NamedValues.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace {

const ReportChartLine kLines[] = {
    {FieldBiasAudio1, QColor(0x1f, 0x77, 0xb4), Qt::SolidLine, false, ""},
    {FieldBiasAudio1 + 1, QColor(0xd6, 0x27, 0x28), Qt::SolidLine, false, "2"},
    {FieldBiasAudio1 + 2, QColor(0x2c, 0xa0, 0x2c), Qt::SolidLine, false, "3"},
    {FieldBiasAudio1 + 3, QColor(0x94, 0x67, 0xbd), Qt::SolidLine, false, "4"},
    {FieldBiasIdle1, QColor(0x1f, 0x77, 0xb4), Qt::DashLine, false, ""},
    {FieldBiasIdle1 + 1, QColor(0xd6, 0x27, 0x28), Qt::DashLine, false, "2"},
    {FieldBiasIdle1 + 2, QColor(0x2c, 0xa0, 0x2c), Qt::DashLine, false, "3"},
    {FieldBiasIdle1 + 3, QColor(0x94, 0x67, 0xbd), Qt::DashLine, false, "4"},
    {FieldTotalHours, QColor(0x44, 0x44, 0x44), Qt::DotLine, true, ""},
};

} // namespace

QString reportChartLegend(const ReportChartLine &line)
{
    if (*line.legend)
        return QString::fromLatin1(line.legend);
    const QString name = QString::fromUtf8(named::nameOf(*named::rowOfRecordField(line.field)));
    return line.hoursAxis ? QStringLiteral("%1 (right)").arg(name) : name;
}

namespace {

// The line's index into kStorySeries and StoryPoint::values.
int seriesOf(const ReportChartLine &line)
{
    const auto *found = std::find_if(std::begin(kStorySeries), std::end(kStorySeries),
                                     [&line](const StorySeriesInfo &s) { return s.field == line.field; });
    return int(found - std::begin(kStorySeries));
}

// From zero to a round number a tenth above the largest value, in at most five round steps.
ChartAxis axisFor(double largest)
{
    if (largest <= 0)
        return {};
    const double target = largest * 1.1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(target / 5)));
    for (const double m : {1.0, 2.0, 5.0}) {
        const double steps = std::ceil(target / (m * magnitude));
        if (steps <= 5)
            return {steps * m * magnitude, m * magnitude};
    }
    const double step = 10 * magnitude; // target / 5 is below it, so five steps hold the target
    return {std::ceil(target / step) * step, step};
}

double along(double value, double low, double high, double from, double to)
{
    return high > low ? from + (value - low) / (high - low) * (to - from) : (from + to) / 2;
}

} // namespace

std::span<const ReportChartLine> reportChartLines() { return kLines; }

ReportChartAxes reportChartAxes(const AmpStory &story)
{
    double mA = 0, hours = 0;
    for (const StoryPoint &point : story.points)
        for (const ReportChartLine &line : kLines)
            if (const std::optional<int> v = point.values[std::size_t(seriesOf(line))])
                (line.hoursAxis ? hours : mA) = std::max(line.hoursAxis ? hours : mA, double(*v));
    return {axisFor(mA), axisFor(hours)};
}

QImage reportChart(const AmpStory &story, QSize size, int fontPixels)
{
    if (story.points.isEmpty() || size.isEmpty())
        return {};
    const ReportChartAxes axes = reportChartAxes(story);
    const double firstTime = double(story.points.first().time.toSecsSinceEpoch());
    const double lastTime = double(story.points.last().time.toSecsSinceEpoch());

    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(6, fontPixels));
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal text = metrics.height();
    const qreal penWidth = std::max(1.5, text / 7);

    // The legend along the top, in as many rows as it needs.
    const qreal sample = text * 1.6, gap = text * 0.4, rowHeight = text * 1.3;
    struct Placed {
        const ReportChartLine *line;
        QPointF at;
    };
    QList<Placed> legend;
    QPointF at(0, text * 0.8);
    for (const ReportChartLine &line : kLines) {
        const qreal width = sample + gap + metrics.horizontalAdvance(reportChartLegend(line)) + text;
        if (at.x() > 0 && at.x() + width > size.width()) {
            at.rx() = 0;
            at.ry() += rowHeight;
        }
        legend.append({&line, at});
        at.rx() += width;
    }

    const auto tickText = [](const ChartAxis &axis, double value, const char *unit) {
        return value >= axis.top ? QStringLiteral("%1 %2").arg(value).arg(QLatin1StringView(unit)) : QString::number(value);
    };
    const qreal leftLabels = metrics.horizontalAdvance(tickText(axes.mA, axes.mA.top, "mA")) + gap;
    const qreal rightLabels = metrics.horizontalAdvance(tickText(axes.hours, axes.hours.top, "h")) + gap;
    const QRectF plot(QPointF(leftLabels, at.y() + rowHeight), QPointF(size.width() - rightLabels, size.height() - text * 1.4));

    // The grid and the ticks of both axes, each from zero to its top.
    p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1));
    for (double v = axes.mA.step; v < axes.mA.top; v += axes.mA.step) {
        const qreal y = along(v, 0, axes.mA.top, plot.bottom(), plot.top());
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(plot);
    for (const auto &[axis, unit, left] : {std::tuple{axes.mA, "mA", true}, std::tuple{axes.hours, "h", false}}) {
        for (double v = 0; v <= axis.top + axis.step / 2; v += axis.step) {
            const qreal y = along(v, 0, axis.top, plot.bottom(), plot.top());
            const QRectF box = left ? QRectF(0, y - text / 2, plot.left() - gap, text)
                                    : QRectF(plot.right() + gap, y - text / 2, rightLabels, text);
            p.drawText(box, (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, tickText(axis, v, unit));
        }
    }
    const QString format = QStringLiteral("yyyy-MM-dd");
    const QRectF dates(plot.left(), plot.bottom() + text * 0.2, plot.width(), text);
    p.drawText(dates, Qt::AlignLeft, story.points.first().time.toString(format));
    if (story.points.size() > 1)
        p.drawText(dates, Qt::AlignRight, story.points.last().time.toString(format));

    // One line per series; a record without the value leaves a gap.
    for (const Placed &placed : legend) {
        const ReportChartLine &line = *placed.line;
        const ChartAxis &axis = line.hoursAxis ? axes.hours : axes.mA;
        const QPen pen(line.color, penWidth, line.style);
        p.setPen(pen);
        QPainterPath path;
        bool drawing = false;
        for (const StoryPoint &point : story.points) {
            const std::optional<int> v = point.values[std::size_t(seriesOf(line))];
            if (!v) {
                drawing = false;
                continue;
            }
            const QPointF dot(along(double(point.time.toSecsSinceEpoch()), firstTime, lastTime, plot.left(), plot.right()),
                              along(*v, 0, axis.top, plot.bottom(), plot.top()));
            if (drawing)
                path.lineTo(dot);
            else
                path.moveTo(dot);
            drawing = true;
            p.drawEllipse(dot, penWidth, penWidth);
        }
        p.drawPath(path);
        const qreal y = placed.at.y();
        p.drawLine(QPointF(placed.at.x(), y), QPointF(placed.at.x() + sample, y));
        p.setPen(Qt::black);
        p.drawText(QPointF(placed.at.x() + sample + gap, y + metrics.ascent() / 2 - metrics.descent() / 2),
                   reportChartLegend(line));
    }
    return image;
}
