// The plugin's entry: makes the history page's story chart.
#include "StoryChartView.h"

#include <QObject>

class ChartPlugin : public QObject, public StoryChartFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HalvorixStoryChartFactory_iid)
    Q_INTERFACES(StoryChartFactory)
public:
    StoryChartWidget *createChart(QWidget *parent) override { return new StoryChartView(parent); }
};

#include "ChartPlugin.moc"
