#pragma once
// The chart of an amplifier's story for the service report: the bias currents with audio and
// idle per tube (mA, left axis) and the total service hours (right axis) over time, drawn with
// QPainter into an image, so it needs no chart library.
#include "history/AmpStory.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <span>

// A line of the chart: the history-record field it plots, how it is drawn, its legend.
struct ReportChartLine {
    int field; // a field of kStorySeries
    QColor color;
    Qt::PenStyle style;
    bool hoursAxis; // on the right axis, in hours; else the left one, in mA
    const char *legend; // empty: the value's name; else the tube's number, after the line of tube 1
};
std::span<const ReportChartLine> reportChartLines();
// "Idle bias current, tube 1", "3", "Total service hours (right)".
QString reportChartLegend(const ReportChartLine &line);

// A value axis from zero: its top, above every value it holds, and the step of its ticks.
struct ChartAxis {
    double top = 1;
    double step = 1;
};
struct ReportChartAxes {
    ChartAxis mA, hours;
};
ReportChartAxes reportChartAxes(const AmpStory &story);

// A null image when the story has no point to draw. fontPixels is the text's height in the
// image's pixels (what 8 pt is at the resolution the image is printed at).
QImage reportChart(const AmpStory &story, QSize size, int fontPixels);
