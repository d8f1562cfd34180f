#pragma once
// The chart of an amplifier's story as the chart plugin takes it: one group per entry of
// kStoryGroups, one line per charted field of the group (kStorySeries), a gap in a field's
// values ending a run of its line.
#include "history/AmpStory.h"
#include "history/StoryChartInterface.h"

#include <QString>

ChartStory chartStory(const QString &title, const AmpStory &story);

// "12 records. 2 lines could not be read and are left out." for the line under the chart.
QString storyNoteText(const AmpStory &story);
