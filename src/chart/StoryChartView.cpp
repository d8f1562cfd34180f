#include "StoryChartView.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QTimeZone>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// One colour per line of a group, the same for tube n in every group.
constexpr QRgb kLineColours[] = {0x1f77b4, 0xd62728, 0x2ca02c, 0x9467bd, 0xff7f0e, 0x8c564b};

constexpr qint64 kHour = 3600 * 1000;
constexpr qint64 kDay = 24 * kHour;

struct Range {
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    bool empty() const { return low > high; }
    void add(double v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

// The labels a span of time needs: the hour once the records lie within a few days.
QString timeFormat(qint64 span)
{
    if (span <= 3 * kDay)
        return QStringLiteral("yyyy-MM-dd HH:mm");
    if (span <= 3 * 365 * kDay)
        return QStringLiteral("yyyy-MM-dd");
    return QStringLiteral("yyyy-MM");
}

// The times of the records with a margin on both sides; one record gets a day around it.
std::pair<qint64, qint64> timeRange(const Range &x)
{
    const qint64 from = qint64(x.low), to = qint64(x.high);
    const qint64 margin = to == from ? 12 * kHour : std::max<qint64>((to - from) / 20, 60 * 1000);
    return {from - margin, to + margin};
}

// The values with a margin of a tenth of their spread (at least 1), kept at or above zero
// when every value is, then widened to round numbers: every point stays inside.
void fitValueAxis(QValueAxis *axis, const Range &y)
{
    if (y.empty()) {
        axis->setRange(0, 1);
        return;
    }
    const double margin = std::max((y.high - y.low) / 10, 1.0);
    double low = y.low - margin;
    if (y.low >= 0 && low < 0)
        low = 0;
    axis->setRange(low, y.high + margin);
    axis->applyNiceNumbers();
    if (axis->min() > y.low || axis->max() < y.high) // round numbers must not cut a point off
        axis->setRange(low, y.high + margin);
}

} // namespace

StoryChartView::StoryChartView(QWidget *parent)
    : StoryChartWidget(parent), groups_(new QComboBox), view_(new QChartView)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(tr("&Values:"));
    label->setBuddy(groups_);
    row->addWidget(label);
    row->addWidget(groups_, 1);
    layout->addLayout(row);
    layout->addWidget(view_, 1);
    // The legend below the chart, not in it: its names wrap in a narrow window instead of
    // being cut short, two lines to a row.
    legend_ = new QWidget;
    legend_->setObjectName(QStringLiteral("historyStoryLegend"));
    new QGridLayout(legend_);
    layout->addWidget(legend_);

    groups_->setObjectName(QStringLiteral("historyStoryGroup"));
    groups_->setAccessibleName(tr("Values shown in the chart"));
    view_->setObjectName(QStringLiteral("historyStory"));
    view_->setAccessibleName(tr("The module's settings and counters over time"));
    view_->setRenderHint(QPainter::Antialiasing);
    connect(groups_, &QComboBox::currentIndexChanged, this, [this] { showGroup(); });
    showGroup();
}

void StoryChartView::setStory(const ChartStory &story)
{
    const int chosen = std::max(groups_->currentIndex(), 0);
    story_ = story;
    const QSignalBlocker blocker(groups_);
    groups_->clear();
    for (const ChartGroup &group : story_.groups)
        groups_->addItem(group.unit.isEmpty() ? group.name : QStringLiteral("%1 (%2)").arg(group.name, group.unit));
    groups_->setEnabled(!story_.groups.isEmpty());
    // The technician's choice of group stays across devices.
    groups_->setCurrentIndex(story_.groups.isEmpty() ? -1 : std::min(chosen, int(story_.groups.size()) - 1));
    showGroup();
}

int StoryChartView::group() const { return groups_->currentIndex(); }

void StoryChartView::setGroup(int group) { groups_->setCurrentIndex(group); }

void StoryChartView::showGroup()
{
    auto *chart = new QChart;
    chart->legend()->hide();
    // Dark under a dark palette, as the window around it; the lines keep their own colours.
    chart->setTheme(palette().color(QPalette::Window).lightness() < 128 ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart->setTitle(story_.title);
    // The plot keeps the room a small window has.
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    time_ = new QDateTimeAxis;
    time_->setTitleText(tr("Time (UTC)"));
    auto *values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(time_, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);

    Range x, y;
    const int index = groups_->currentIndex();
    showLegend(index >= 0 && index < story_.groups.size() ? story_.groups[index].lines : QList<ChartLine>());
    if (index >= 0 && index < story_.groups.size()) {
        const ChartGroup &group = story_.groups[index];
        // The unit alone: the group's name is chosen above the chart, and a longer title would be
        // cut to "…" along a low chart's axis.
        values->setTitleText(group.unit);
        for (int l = 0; l < group.lines.size(); ++l) {
            const ChartLine &line = group.lines[l];
            const QColor colour(kLineColours[l % std::size(kLineColours)]);
            for (const QList<QPointF> &run : line.runs) {
                auto *series = new QLineSeries;
                series->setName(line.name);
                series->append(run);
                series->setColor(colour);
                series->setPointsVisible(true); // a point per record; a run of one is a point
                series->setMarkerSize(7);
                chart->addSeries(series);
                series->attachAxis(time_);
                series->attachAxis(values);
                for (const QPointF &p : run) {
                    x.add(p.x());
                    y.add(p.y());
                }
                connect(series, &QLineSeries::hovered, this,
                        [this, series](const QPointF &at, bool entered) { showPointTip(series, at, entered); });
            }
        }
    }
    if (!x.empty()) {
        const auto [from, to] = timeRange(x);
        time_->setRange(QDateTime::fromMSecsSinceEpoch(from, QTimeZone::utc()),
                        QDateTime::fromMSecsSinceEpoch(to, QTimeZone::utc()));
        time_->setFormat(timeFormat(to - from));
    } else {
        time_->setFormat(timeFormat(0));
    }
    fitValueAxis(values, y);
    connect(chart, &QChart::plotAreaChanged, this, [this] { fitTimeLabels(); });

    // The view takes the new chart but only lets go of the old one.
    QChart *old = view_->chart();
    view_->setChart(chart);
    delete old;
    fitTimeLabels();
}

void StoryChartView::showLegend(const QList<ChartLine> &lines)
{
    auto *grid = static_cast<QGridLayout *>(legend_->layout());
    while (QLayoutItem *item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int size = fontMetrics().height() * 2 / 3;
    for (int l = 0; l < lines.size(); ++l) {
        auto *swatch = new QLabel;
        swatch->setFixedSize(size, size);
        swatch->setAutoFillBackground(true);
        QPalette colours = swatch->palette();
        colours.setColor(QPalette::Window, QColor(kLineColours[l % std::size(kLineColours)]));
        swatch->setPalette(colours);
        auto *name = new QLabel(lines[l].name);
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        grid->addWidget(swatch, l / 2, (l % 2) * 2);
        grid->addWidget(name, l / 2, (l % 2) * 2 + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

void StoryChartView::fitTimeLabels()
{
    if (!time_ || !view_->chart())
        return;
    // As many ticks as their labels fit side by side, so none is cut.
    const int label = QFontMetrics(time_->labelsFont()).horizontalAdvance(time_->format() + QStringLiteral("00")) + 12;
    const int width = int(view_->chart()->plotArea().width());
    const int ticks = std::clamp(width / std::max(label, 1) + 1, 2, 8);
    if (time_->tickCount() != ticks)
        time_->setTickCount(ticks);
}

void StoryChartView::showPointTip(QLineSeries *line, const QPointF &at, bool entered)
{
    if (!entered || line->count() == 0) {
        view_->setToolTip(QString());
        QToolTip::hideText();
        return;
    }
    // The record nearest to the pointer, measured on the screen.
    QChart *chart = view_->chart();
    const QPointF pointer = chart->mapToPosition(at, line);
    const QList<QPointF> points = line->points();
    const QPointF *nearest = &points.first();
    double best = std::numeric_limits<double>::max();
    for (const QPointF &p : points) {
        const QPointF d = chart->mapToPosition(p, line) - pointer;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance < best) {
            best = distance;
            nearest = &p;
        }
    }
    const QString time =
        QDateTime::fromMSecsSinceEpoch(qint64(nearest->x()), QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const ChartGroup &group = story_.groups[groups_->currentIndex()];
    QString value = QString::number(nearest->y(), 'f', 0);
    if (!group.unit.isEmpty())
        value += u' ' + group.unit;
    const QString text = tr("%1 UTC\n%2: %3").arg(time, line->name(), value);
    view_->setToolTip(text);
    QToolTip::showText(QCursor::pos(), text, view_);
}
