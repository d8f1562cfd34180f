#pragma once
// The story chart: one group of values at a time (chosen above the chart), a line per value
// named in the legend below it, a point per record, the records' times along the bottom with labels as
// fine as the span needs, the value axis fitted to the group's data with a margin, and the
// record's time and value in a tooltip over its point.
#include "history/StoryChartInterface.h"

class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLineSeries;

class StoryChartView : public StoryChartWidget
{
    Q_OBJECT
public:
    explicit StoryChartView(QWidget *parent = nullptr);
    void setStory(const ChartStory &story) override;
    int group() const override;
    void setGroup(int group) override;

private:
    void showGroup();
    void showLegend(const QList<ChartLine> &lines);
    void fitTimeLabels();
    void showPointTip(QLineSeries *line, const QPointF &at, bool entered);

    ChartStory story_;
    QComboBox *groups_;
    QChartView *view_;
    QWidget *legend_;
    QDateTimeAxis *time_ = nullptr;
};
