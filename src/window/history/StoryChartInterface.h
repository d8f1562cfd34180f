#pragma once
// What the history page hands the chart plugin (src/chart), which alone links Qt Charts: the
// story as plain values, and the widget the plugin makes of it. The page loads the plugin
// when the chart is first shown, so the program starts without Qt Charts.
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <QtPlugin>

// One line of the chart: its legend name and its runs without a gap, each point x in
// milliseconds since 1970 (UTC) and y the record's value.
struct ChartLine {
    QString name;
    QList<QList<QPointF>> runs;
};

// The values the chart shows together, on one value axis ("Idle bias", "mA").
struct ChartGroup {
    QString name;
    QString unit;
    QList<ChartLine> lines;
};

struct ChartStory {
    QString title;
    QList<ChartGroup> groups; // none: an empty chart
};

// The chart with its group selector.
class StoryChartWidget : public QWidget
{
public:
    using QWidget::QWidget;
    virtual void setStory(const ChartStory &story) = 0;
    virtual int group() const = 0;
    virtual void setGroup(int group) = 0;
};

class StoryChartFactory
{
public:
    virtual ~StoryChartFactory() = default;
    virtual StoryChartWidget *createChart(QWidget *parent) = 0;
};

#define HalvorixStoryChartFactory_iid "org.halvorix.configurator.StoryChartFactory/1"
Q_DECLARE_INTERFACE(StoryChartFactory, HalvorixStoryChartFactory_iid)
