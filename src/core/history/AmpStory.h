#pragma once
// An amplifier's story: its records' bias currents, fault limits, hours and fault counters over
// time, oldest first, for the history page's chart. A value a record does not hold (a short or
// damaged line, or the zero counters earlier versions wrote) is a gap, never a zero.
#include "history/HistoryRecord.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QStringView>
#include <array>
#include <optional>

inline constexpr int kMaxStoryRecords = 5000; // the newest this many records of a device

struct StorySeriesInfo {
    int field;
    enum Axis { Milliamps, Counts } axis;
};

// The charted fields, in the legend's order; their names come from kRecordFields.
inline constexpr StorySeriesInfo kStorySeries[] = {
    {FieldBiasAudio1, StorySeriesInfo::Milliamps},     {FieldBiasAudio1 + 1, StorySeriesInfo::Milliamps},
    {FieldBiasAudio1 + 2, StorySeriesInfo::Milliamps}, {FieldBiasAudio1 + 3, StorySeriesInfo::Milliamps},
    {FieldBiasIdle1, StorySeriesInfo::Milliamps},      {FieldBiasIdle1 + 1, StorySeriesInfo::Milliamps},
    {FieldBiasIdle1 + 2, StorySeriesInfo::Milliamps},  {FieldBiasIdle1 + 3, StorySeriesInfo::Milliamps},
    {FieldFaultCurrentMin, StorySeriesInfo::Milliamps}, {FieldFaultCurrentMax, StorySeriesInfo::Milliamps},
    {FieldTotalHours, StorySeriesInfo::Counts},        {FieldAudioHours, StorySeriesInfo::Counts},
    {FieldIdleHours, StorySeriesInfo::Counts},         {FieldFaultCount1, StorySeriesInfo::Counts},
    {FieldFaultCount1 + 1, StorySeriesInfo::Counts},   {FieldFaultCount1 + 2, StorySeriesInfo::Counts},
    {FieldFaultCount1 + 3, StorySeriesInfo::Counts},
};
inline constexpr int kStorySeriesCount = int(std::size(kStorySeries));

struct StoryPoint {
    QDateTime time;
    int line = 0;
    std::array<std::optional<int>, kStorySeriesCount> values;
};

struct AmpStory {
    QList<StoryPoint> points; // oldest first
    int skipped = 0;          // the device's lines without a readable time or any readable value
    bool truncated = false;   // the device has more than kMaxStoryRecords records
};

// The time of field 0 ("yyyy-MM-dd HH:mm:ss", in UTC), or an invalid time.
QDateTime recordTime(QStringView field);

// Collects the story from one device's records, newest first (as the file holds them).
class StoryCollector
{
public:
    void add(int line, const QList<QStringView> &fields);
    AmpStory take();

private:
    AmpStory m_story;
};

// The runs of one series without a gap: x in milliseconds since 1970 (UTC), y the value.
QList<QList<QPointF>> storyRuns(const AmpStory &story, int series);
