#pragma once
// Beside the history list: the selected record's 24 fields with their names and units, and
// the chosen device's story as a chart. The views are made when the panel is first shown, the
// chart (a plugin with Qt Charts) when its tab is first shown; what they show waits here.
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

    // The views, made now if the panel has not been shown yet.
    QTabWidget *tabs();
    QTableWidget *recordTable();
    QLabel *recordNote();
    QLabel *storyNote();
    // The chart, made now if it was not yet; null when the plugin cannot be loaded.
    StoryChartWidget *storyChart();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void showRecordValues();
    // The values' column as wide as its widest value, within two thirds of the table.
    void fitValueColumn();

    QTabWidget *tabs_ = nullptr;
    QTableWidget *record_ = nullptr;
    QLabel *recordNote_ = nullptr;
    QWidget *chartPlace_ = nullptr; // the chart goes here when made
    QLabel *storyNote_ = nullptr;
    QPluginLoader chartLoader_;
    StoryChartWidget *chart_ = nullptr;
    bool chartTried_ = false;
    // What the views show, or will show once made.
    QStringList recordFields_;
    QString recordNoteText_;
    ChartStory story_;
    QString storyNoteText_;
};
