#include "history/StoryChart.h"

#include "history/Counted.h"

#include <QObject>

ChartStory chartStory(const QString &title, const AmpStory &story)
{
    ChartStory chart{title, {}};
    for (int group = 0; group < kStoryGroupCount; ++group)
        chart.groups.append({storyGroupName(group), QString::fromUtf8(kStoryGroups[group].unit), {}});
    for (int s = 0; s < kStorySeriesCount; ++s)
        chart.groups[kStorySeries[s].group].lines.append({storyLineName(s), storyRuns(story, s)});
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
