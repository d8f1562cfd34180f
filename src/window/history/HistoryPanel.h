#pragma once
// Beside the history list: the selected record's 24 fields with their names and units, and
// the chosen device's story as a chart.
#include "history/AmpStory.h"

#include <QStringList>
#include <QWidget>

class QChart;
class QChartView;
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
    QChartView *storyView() const { return story_; }
    QLabel *storyNote() const { return storyNote_; }

private:
    void replaceChart(QChart *chart);

    QTabWidget *tabs_;
    QTableWidget *record_;
    QLabel *recordNote_;
    QChartView *story_;
    QLabel *storyNote_;
};
