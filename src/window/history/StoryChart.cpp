#include "history/StoryChart.h"

#include "history/Counted.h"
#include "history/RecordFields.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QObject>
#include <QValueAxis>

QChart *buildStoryChart(const QString &title, const AmpStory &story)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    auto *time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("yyyy-MM-dd"));
    time->setTitleText(QObject::tr("Time (UTC)"));
    auto *milliamps = new QValueAxis;
    milliamps->setTitleText(QObject::tr("Current (mA)"));
    auto *counts = new QValueAxis;
    counts->setTitleText(QObject::tr("Hours, faults"));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(milliamps, Qt::AlignLeft);
    chart->addAxis(counts, Qt::AlignRight);

    for (int s = 0; s < kStorySeriesCount; ++s) {
        const QString name = QString::fromUtf8(kRecordFields[kStorySeries[s].field].name);
        QValueAxis *axis = kStorySeries[s].axis == StorySeriesInfo::Milliamps ? milliamps : counts;
        QColor colour;
        bool first = true;
        for (const QList<QPointF> &run : storyRuns(story, s)) {
            auto *line = new QLineSeries;
            line->setName(name);
            line->append(run);
            line->setPointsVisible(true); // a run of one record is a point
            chart->addSeries(line);
            line->attachAxis(time);
            line->attachAxis(axis);
            if (first)
                colour = line->color();
            else
                line->setColor(colour);
            // One legend entry per field, however many runs its line has.
            const QList<QLegendMarker *> markers = chart->legend()->markers(line);
            for (QLegendMarker *marker : markers)
                marker->setVisible(first);
            first = false;
        }
    }
    if (!story.points.isEmpty()) {
        QDateTime from = story.points.first().time;
        QDateTime to = story.points.last().time;
        if (from == to) { // one record: a day around it
            from = from.addSecs(-12 * 3600);
            to = to.addSecs(12 * 3600);
        }
        time->setRange(from, to);
    }
    return chart;
}

QString storyNoteText(const AmpStory &story)
{
    QString note = counted(int(story.points.size()), "record.", "records.");
    if (story.truncated)
        note += u' ' + QObject::tr("Only the newest %1 records are shown.").arg(kMaxStoryRecords);
    if (story.skipped > 0)
        note += u' ' + counted(story.skipped, "line could not be read and is left out.", "lines could not be read and are left out.");
    return note;
}
