#pragma once
// The chart of an amplifier's story: one line per charted field (kStorySeries), currents on the
// left axis, hours and fault counts on the right, the records' times along the bottom. A gap
// in a series ends its line; the next run starts a new line in the same colour.
#include "history/AmpStory.h"

#include <QString>

class QChart;

QChart *buildStoryChart(const QString &title, const AmpStory &story);

// "12 records. 2 lines could not be read and are left out." for the line under the chart.
QString storyNoteText(const AmpStory &story);
