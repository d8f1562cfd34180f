#pragma once
// An amplifier's story: its records' bias currents, fault limits, hours and fault counters over
// time, oldest first, for the history page's chart. A value a record does not hold (a short or
// damaged line, or the zero counters earlier versions wrote) is a gap, never a zero.
#include "history/HistoryRecord.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

inline constexpr int kMaxStoryRecords = 5000; // the newest this many records of a device

// The chart shows one group at a time, on one value axis.
struct StoryGroupInfo {
    const char *heading; // none: a value of each tube, named by the quantity they share
    const char *unit;    // empty: a count
};
enum StoryGroup { StoryBiasAudio, StoryBiasIdle, StoryHours, StoryFaults, StoryFaultLimits };
inline constexpr StoryGroupInfo kStoryGroups[] = {
    {nullptr, "mA"}, {nullptr, "mA"}, {"Hours", "h"}, {nullptr, ""}, {"Fault current limits", "mA"},
};
inline constexpr int kStoryGroupCount = int(std::size(kStoryGroups));

struct StorySeriesInfo {
    int field;
    StoryGroup group;
};

// The charted fields, by group in the legend's order.
inline constexpr StorySeriesInfo kStorySeries[] = {
    {FieldBiasAudio1, StoryBiasAudio},       {FieldBiasAudio1 + 1, StoryBiasAudio}, {FieldBiasAudio1 + 2, StoryBiasAudio},
    {FieldBiasAudio1 + 3, StoryBiasAudio},   {FieldBiasIdle1, StoryBiasIdle},       {FieldBiasIdle1 + 1, StoryBiasIdle},
    {FieldBiasIdle1 + 2, StoryBiasIdle},     {FieldBiasIdle1 + 3, StoryBiasIdle},   {FieldTotalHours, StoryHours},
    {FieldAudioHours, StoryHours},           {FieldIdleHours, StoryHours},          {FieldFaultCount1, StoryFaults},
    {FieldFaultCount1 + 1, StoryFaults},     {FieldFaultCount1 + 2, StoryFaults},   {FieldFaultCount1 + 3, StoryFaults},
    {FieldFaultCurrentMin, StoryFaultLimits}, {FieldFaultCurrentMax, StoryFaultLimits},
};
inline constexpr int kStorySeriesCount = int(std::size(kStorySeries));

// The names come from the value table: a group of tubes is named by their quantity ("Bias
// current with audio") and its lines by their tube ("Tube 1"); another group by its heading
// ("Hours") and its lines by their values' own names ("Idle hours").
QString storyGroupName(int group);
QString storyLineName(int series);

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
    // True once a record came past the newest kMaxStoryRecords: no further one changes the story.
    bool done() const { return m_story.truncated; }
    AmpStory take();

private:
    AmpStory m_story;
};

// The runs of one series without a gap: x in milliseconds since 1970 (UTC), y the value.
QList<QList<QPointF>> storyRuns(const AmpStory &story, int series);
