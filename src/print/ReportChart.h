#pragma once
// The chart of an amplifier's story for the service report: the bias currents with audio and
// idle per tube (mA, left axis) and the total service hours (right axis) over time, drawn with
// QPainter into an image, so it needs no chart library.
#include "history/AmpStory.h"

#include <QImage>
#include <QSize>

// A null image when the story has no point to draw.
QImage reportChart(const AmpStory &story, QSize size);
