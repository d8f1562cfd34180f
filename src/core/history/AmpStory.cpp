#include "history/AmpStory.h"

#include "settings/NamedValues.h"

#include <QTimeZone>

#include <algorithm>

QDateTime recordTime(QStringView field)
{
    // Date and time are read apart, so no local-time rule (a summer-time gap) can refuse them.
    if (field.size() < kShownTimeLength || field[10] != u' ')
        return {};
    const QDate date = QDate::fromString(field.first(10).toString(), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(field.sliced(11, 8).toString(), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc());
}

void StoryCollector::add(int line, const QList<QStringView> &fields)
{
    // Records arrive newest first, so stopping at the limit drops the oldest ones. Skipped records
    // take up no place.
    if (m_story.points.size() >= kMaxStoryRecords) {
        m_story.truncated = true;
        return;
    }
    StoryPoint point;
    point.line = line;
    // The start is clamped to the list's end, because a short line may stop before the hour
    // fields.
    point.time = fields.isEmpty() ? QDateTime() : recordTime(fields[FieldTime]);
    // Earlier versions wrote 0 for every hour and counter: those records have no counters.
    const bool noCounters = std::all_of(fields.begin() + std::min<qsizetype>(FieldTotalHours, fields.size()),
                                        fields.end(), [](QStringView f) { return f == u"0"; });
    bool any = false;
    for (int s = 0; s < kStorySeriesCount; ++s) {
        const int field = kStorySeries[s].field;
        // Leaving the value unset makes it a gap; a zero among other nonzero counters is still
        // charted.
        if (field >= fields.size() || (field >= FieldTotalHours && noCounters))
            continue;
        bool ok = false;
        const int value = fields[field].toInt(&ok);
        if (ok) {
            point.values[s] = value;
            any = true;
        }
    }
    if (!point.time.isValid() || !any) {
        ++m_story.skipped;
        return;
    }
    m_story.points.append(std::move(point));
}

AmpStory StoryCollector::take()
{
    AmpStory story = std::move(m_story);
    // Resets the points, the skip count and the truncated mark, so the collector can start on
    // another device.
    m_story = {};
    // The reversal matters for records with equal times: the stable sort keeps their order, so the
    // one written earlier stays first.
    std::reverse(story.points.begin(), story.points.end());
    // A record's place on the chart is its time; a file edited by hand need not be in order.
    std::stable_sort(story.points.begin(), story.points.end(),
                     [](const StoryPoint &a, const StoryPoint &b) { return a.time < b.time; });
    return story;
}

QList<QList<QPointF>> storyRuns(const AmpStory &story, int series)
{
    QList<QList<QPointF>> runs;
    bool inRun = false;
    for (const StoryPoint &point : story.points) {
        // A series number out of range reads as a gap at every point and so gives no runs.
        const std::optional<int> value = series >= 0 && series < kStorySeriesCount ? point.values[series]
                                                                                    : std::nullopt;
        if (!value) {
            inRun = false;
            continue;
        }
        if (!inRun)
            runs.append(QList<QPointF>());
        runs.last().append(QPointF(double(point.time.toMSecsSinceEpoch()), *value));
        inRun = true;
    }
    return runs;
}

QString storyGroupName(int group)
{
    if (const char *heading = kStoryGroups[group].heading)
        return QString::fromUtf8(heading);
    const auto series = std::find_if(std::begin(kStorySeries), std::end(kStorySeries),
                                     [group](const StorySeriesInfo &s) { return s.group == group; });
    return named::quantityNameOf(*named::rowOfRecordField(series->field));
}

QString storyLineName(int series)
{
    const named::NamedValue &row = *named::rowOfRecordField(kStorySeries[series].field);
    const QString name = QString::fromUtf8(named::nameOf(row));
    if (kStoryGroups[kStorySeries[series].group].heading)
        return name;
    // "Bias current with audio, tube 1": "Tube 1".
    QString tube = name.sliced(named::quantityNameOf(row).size() + 2);
    tube[0] = tube[0].toUpper();
    return tube;
}
