#include "history/HistoryPanel.h"

#include "history/ChartLoader.h"
#include "history/Counted.h"
#include "history/RecordFields.h"
#include "history/StoryChart.h"
#include "ui/PlainText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A value longer than this (a damaged line's) is shown cut; the file is untouched.
constexpr qsizetype kLongestShownValue = 1000;

enum Column { NameColumn, ValueColumn };

// The value of a field as the record holds it, with its unit when it has one: "32 mA".
QString shownValue(const RecordFieldInfo &field, const QString &value)
{
    const QString shown = value.size() > kLongestShownValue ? value.left(kLongestShownValue) + QChar(0x2026) : value;
    return shown.isEmpty() || !*field.unit ? shown : shown + u' ' + QString::fromUtf8(field.unit);
}

QWidget *page(QWidget *content, QLabel *note)
{
    // Made without a parent: the tab widget takes it over in addTab, and its layout makes the note
    // and the content its children.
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
    storyNoteText_ = tr("Filter by one module to see its story.");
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
    record_ = new QTableWidget(kRecordFieldCount, 2);
    recordNote_ = plainLabel(new QLabel);
    chartPlace_ = new QWidget;
    storyNote_ = plainLabel(new QLabel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);

    record_->setObjectName(QStringLiteral("historyRecord"));
    record_->setAccessibleName(tr("Fields of the selected record"));
    record_->setHorizontalHeaderLabels({tr("Field"), tr("Value")});
    record_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing is cut to "…" in a narrow panel: the values keep the width they need (up to
    // most of the table), the names take the rest and wrap, each row as high as its texts.
    record_->setWordWrap(true);
    record_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    record_->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    record_->horizontalHeader()->setSectionResizeMode(ValueColumn, QHeaderView::Fixed);
    record_->verticalHeader()->hide();
    record_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    record_->viewport()->installEventFilter(this);
    for (const RecordFieldInfo &field : kRecordFields) {
        record_->setItem(field.index, NameColumn, new QTableWidgetItem(tr(field.name)));
        record_->setItem(field.index, ValueColumn, new QTableWidgetItem);
    }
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
    for (const RecordFieldInfo &field : kRecordFields)
        record_->item(field.index, ValueColumn)->setText(shownValue(field, recordFields_.value(field.index)));
    recordNote_->setText(recordNoteText_);
    fitValueColumn();
}

void HistoryPanel::fitValueColumn()
{
    const int room = record_->viewport()->width();
    // As an item view lays out a cell's text: a margin on each side, and the grid line.
    const int margins = 2 * (record_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, record_) + 1) + 1;
    const QFontMetrics metrics(record_->font());
    int widest = record_->horizontalHeader()->sectionSizeHint(ValueColumn);
    for (int row = 0; row < record_->rowCount(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(record_->item(row, ValueColumn)->text()) + margins);
    // A longer value (a damaged line's) wraps in two thirds of the table.
    const int width = std::min(widest, room * 2 / 3);
    if (record_->columnWidth(ValueColumn) != width)
        record_->setColumnWidth(ValueColumn, width);
}

bool HistoryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (record_ && watched == record_->viewport() && event->type() == QEvent::Resize)
        fitValueColumn();
    return QWidget::eventFilter(watched, event);
}

void HistoryPanel::showStory(const QString &title, const AmpStory &story)
{
    story_ = chartStory(title, story);
    storyNoteText_ = storyNoteText(story);
    // The chart and the note are tested separately because build() makes the note, while the chart
    // waits for its tab.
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
