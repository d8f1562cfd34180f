#pragma once
// Beside the history list: the selected record's 24 fields with their names and units, and
// the chosen device's story as a chart. The chart (a plugin with Qt Charts) is loaded and made
// when its tab is first shown; the story waits here until then.
#include "history/AmpStory.h"
#include "history/StoryChartInterface.h"

#include <QPluginLoader>
#include <QStringList>
#include <QWidget>

class QLabel;
class QTableWidget;
class QTabWidget;

class HistoryPanel : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryPanel(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Shows the fields in the order of kRecordFields; a field the line lacks is left empty.
    void showRecord(int line, const QStringList &fields);
    void clearRecord(const QString &why = {});
    void showStory(const QString &title, const AmpStory &story);
    void clearStory(const QString &why);

    QTabWidget *tabs() const { return tabs_; }
    QTableWidget *recordTable() const { return record_; }
    QLabel *recordNote() const { return recordNote_; }
    QLabel *storyNote() const { return storyNote_; }
    // The chart, made now if it was not yet; null when the plugin cannot be loaded.
    StoryChartWidget *storyChart();

private:
    QTabWidget *tabs_;
    QTableWidget *record_;
    QLabel *recordNote_;
    QWidget *chartPlace_; // the chart goes here when made
    QLabel *storyNote_;
    QPluginLoader chartLoader_;
    StoryChartWidget *chart_ = nullptr;
    bool chartTried_ = false;
    ChartStory story_; // what the chart shows, or will show once made
};
