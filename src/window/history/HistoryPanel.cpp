#include "history/HistoryPanel.h"

#include "history/ChartLoader.h"
#include "history/Counted.h"
#include "history/RecordFields.h"
#include "history/StoryChart.h"
#include "ui/PlainText.h"

#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A value longer than this (a damaged line's) is shown cut; the file is untouched.
constexpr qsizetype kLongestShownValue = 1000;

enum Column { NameColumn, ValueColumn, UnitColumn };

QWidget *page(QWidget *content, QLabel *note)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(note);
    layout->addWidget(content, 1);
    note->setWordWrap(true);
    return widget;
}

} // namespace

HistoryPanel::HistoryPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("historyPanel"));
    recordNoteText_ = tr("Select a record to see all of its fields.");
    storyNoteText_ = tr("Filter by one device to see its story.");
}

void HistoryPanel::showEvent(QShowEvent *event)
{
    build();
    QWidget::showEvent(event);
}

void HistoryPanel::build()
{
    if (tabs_)
        return;
    tabs_ = new QTabWidget(this);
    record_ = new QTableWidget(kRecordFieldCount, 3);
    recordNote_ = plainLabel(new QLabel);
    chartPlace_ = new QWidget;
    storyNote_ = plainLabel(new QLabel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);

    record_->setObjectName(QStringLiteral("historyRecord"));
    record_->setAccessibleName(tr("Fields of the selected record"));
    record_->setHorizontalHeaderLabels({tr("Field"), tr("Value"), tr("Unit")});
    record_->verticalHeader()->hide();
    record_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    record_->horizontalHeader()->setSectionResizeMode(ValueColumn, QHeaderView::Stretch);
    for (const RecordFieldInfo &field : kRecordFields) {
        record_->setItem(field.index, NameColumn, new QTableWidgetItem(tr(field.name)));
        record_->setItem(field.index, ValueColumn, new QTableWidgetItem);
        record_->setItem(field.index, UnitColumn, new QTableWidgetItem(QString::fromUtf8(field.unit)));
    }
    record_->resizeColumnToContents(NameColumn);
    tabs_->addTab(page(record_, recordNote_), tr("Record"));

    chartPlace_->setObjectName(QStringLiteral("historyStoryPlace"));
    (new QVBoxLayout(chartPlace_))->setContentsMargins(0, 0, 0, 0);
    const int storyTab = tabs_->addTab(page(chartPlace_, storyNote_), tr("Story"));
    connect(tabs_, &QTabWidget::currentChanged, this, [this, storyTab](int index) {
        if (index == storyTab)
            storyChart();
    });

    showRecordValues();
    storyNote_->setText(storyNoteText_);
    if (isVisible())
        tabs_->show(); // made while the panel is being shown: shown with it, not a moment later
}

QTabWidget *HistoryPanel::tabs()
{
    build();
    return tabs_;
}

QTableWidget *HistoryPanel::recordTable()
{
    build();
    return record_;
}

QLabel *HistoryPanel::recordNote()
{
    build();
    return recordNote_;
}

QLabel *HistoryPanel::storyNote()
{
    build();
    return storyNote_;
}

StoryChartWidget *HistoryPanel::storyChart()
{
    build();
    if (chartTried_)
        return chart_;
    chartTried_ = true;
    QString error;
    StoryChartFactory *factory = loadStoryChartFactory(chartLoader_, &error);
    if (!factory) {
        auto *missing = plainLabel(new QLabel(tr("The chart could not be loaded: %1").arg(error)));
        missing->setObjectName(QStringLiteral("historyStoryMissing"));
        missing->setWordWrap(true);
        chartPlace_->layout()->addWidget(missing);
        return nullptr;
    }
    chart_ = factory->createChart(chartPlace_);
    chartPlace_->layout()->addWidget(chart_);
    chart_->setStory(story_);
    return chart_;
}

QSize HistoryPanel::sizeHint() const
{
    // Beside the list, not instead of it: the list keeps most of a small window.
    return {300, 200};
}

QSize HistoryPanel::minimumSizeHint() const
{
    return {120, 80};
}

void HistoryPanel::showRecord(int line, const QStringList &fields)
{
    recordFields_ = fields;
    recordNoteText_ = tr("Line %1 of the history.").arg(line + 1);
    if (fields.size() != kRecordFieldCount)
        recordNoteText_ += u' ' + tr("The line holds %1 of 24.").arg(counted(int(fields.size()), "field", "fields"));
    showRecordValues();
}

void HistoryPanel::clearRecord(const QString &why)
{
    recordFields_.clear();
    recordNoteText_ = why;
    showRecordValues();
}

void HistoryPanel::showRecordValues()
{
    if (!record_)
        return;
    for (int i = 0; i < kRecordFieldCount; ++i) {
        const QString value = recordFields_.value(i);
        record_->item(i, ValueColumn)->setText(value.size() > kLongestShownValue
                                                   ? value.left(kLongestShownValue) + QChar(0x2026)
                                                   : value);
    }
    recordNote_->setText(recordNoteText_);
}

void HistoryPanel::showStory(const QString &title, const AmpStory &story)
{
    story_ = chartStory(title, story);
    storyNoteText_ = storyNoteText(story);
    if (chart_)
        chart_->setStory(story_);
    if (storyNote_)
        storyNote_->setText(storyNoteText_);
}

void HistoryPanel::clearStory(const QString &why)
{
    story_ = {};
    storyNoteText_ = why;
    if (chart_)
        chart_->setStory(story_);
    if (storyNote_)
        storyNote_->setText(storyNoteText_);
}
