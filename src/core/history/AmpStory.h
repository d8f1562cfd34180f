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

// The chart shows one group at a time, on one value axis.
struct StoryGroupInfo {
    const char *name;
    const char *unit; // empty: a count
};
enum StoryGroup { StoryBiasAudio, StoryBiasIdle, StoryHours, StoryFaults, StoryFaultLimits };
inline constexpr StoryGroupInfo kStoryGroups[] = {
    {"Bias with audio", "mA"}, {"Idle bias", "mA"}, {"Hours", "h"}, {"Faults", ""}, {"Fault current limits", "mA"},
};
inline constexpr int kStoryGroupCount = int(std::size(kStoryGroups));

struct StorySeriesInfo {
    int field;
    StoryGroup group;
    const char *legend; // the line's name within its group
};

// The charted fields, by group in the legend's order.
inline constexpr StorySeriesInfo kStorySeries[] = {
    {FieldBiasAudio1, StoryBiasAudio, "Tube 1"},      {FieldBiasAudio1 + 1, StoryBiasAudio, "Tube 2"},
    {FieldBiasAudio1 + 2, StoryBiasAudio, "Tube 3"},  {FieldBiasAudio1 + 3, StoryBiasAudio, "Tube 4"},
    {FieldBiasIdle1, StoryBiasIdle, "Tube 1"},        {FieldBiasIdle1 + 1, StoryBiasIdle, "Tube 2"},
    {FieldBiasIdle1 + 2, StoryBiasIdle, "Tube 3"},    {FieldBiasIdle1 + 3, StoryBiasIdle, "Tube 4"},
    {FieldTotalHours, StoryHours, "Service hours"},   {FieldAudioHours, StoryHours, "With audio"},
    {FieldIdleHours, StoryHours, "Idle"},             {FieldFaultCount1, StoryFaults, "Tube 1"},
    {FieldFaultCount1 + 1, StoryFaults, "Tube 2"},    {FieldFaultCount1 + 2, StoryFaults, "Tube 3"},
    {FieldFaultCount1 + 3, StoryFaults, "Tube 4"},    {FieldFaultCurrentMin, StoryFaultLimits, "Minimum"},
    {FieldFaultCurrentMax, StoryFaultLimits, "Maximum"},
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
    // True once a record came past the newest kMaxStoryRecords: no further one changes the story.
    bool done() const { return m_story.truncated; }
    AmpStory take();

private:
    AmpStory m_story;
};

// The runs of one series without a gap: x in milliseconds since 1970 (UTC), y the value.
QList<QList<QPointF>> storyRuns(const AmpStory &story, int series);
