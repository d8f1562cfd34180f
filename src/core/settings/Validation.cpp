#include "settings/Validation.h"

#include "settings/TubeRanges.h"

#include <algorithm>
#include <cstdint>

namespace {

// The input as the checks see it: common mode applied, in shown units, 64 bits wide so that a
// saturated input never wraps into range.
struct Shown {
    std::array<std::int64_t, 4> bcap{};
    std::array<std::int64_t, 4> bci{};
    std::array<int, 4> tubeType{};
    std::int64_t fcMin = 0, fcMax = 0, faultTime = 0, audioThreshold = 0;
    bool bcapIndividual = false;
    bool bciIndividual = false;
    bool zkt = false;
};

Shown shown(const SettingsInput &in)
{
    Shown s;
    for (int t = 0; t < 4; ++t) {
        const int bcapFrom = in.bcapIndividual ? t : 0;
        s.bcap[t] = in.bcap[bcapFrom];
        s.tubeType[t] = in.tubeType[bcapFrom];
        s.bci[t] = in.bci[in.bciIndividual ? t : 0];
    }
    s.fcMin = in.fcMin;
    s.fcMax = in.fcMax;
    s.faultTime = in.faultTime;
    s.audioThreshold = in.audioThreshold;
    s.bcapIndividual = in.bcapIndividual;
    s.bciIndividual = in.bciIndividual;
    s.zkt = in.restrictions.restrictedEditor;
    return s;
}

struct Limits {
    std::int64_t low, high; // both included
};

// Every limit once, in the units the window shows.
constexpr Limits kIdleBias{10, 100};
constexpr Limits kIdleBiasRestricted{10, 30};
constexpr Limits kAudioThreshold{1, 100};
constexpr Limits kFaultCurrentMax{10, 200};
constexpr Limits kFaultCurrentMin{5, 195};
constexpr std::int64_t kFaultCurrentGap = kFaultCurrentGapMa;
constexpr Limits kFaultCurrentGapLimits{kFaultCurrentGap, kFaultCurrentGap};
constexpr Limits kFaultTime{1, 10};

bool outside(std::int64_t value, Limits limits) { return value < limits.low || value > limits.high; }

bool validType(int index) { return index >= 0 && index < kTubeTypeCount; }
bool hasType(int index) { return validType(index) && index != kNoTypeRow; }

Limits tubeLimits(const Shown &s, int tube)
{
    const TubeRangeRow &row = tubeRangeRow(s.tubeType[tube]);
    return {row.minimumMa, row.maximumMa};
}

bool outsideTubeRange(const Shown &s, int tube)
{
    // A type index outside the table has no range to be inside of.
    return !validType(s.tubeType[tube]) || outside(s.bcap[tube], tubeLimits(s, tube));
}

Limits idleLimits(const Shown &s) { return s.zkt ? kIdleBiasRestricted : kIdleBias; }

bool always(const Shown &) { return true; }
bool zktIndividual(const Shown &s) { return s.zkt && s.bcapIndividual; }
bool zkt(const Shown &s) { return s.zkt; }

using eeprom::Field;

Field fieldAt(Field first, int tube) { return Field(int(first) + tube); }

template <int Tube> CheckSubject missingType(const Shown &) { return {{}, Tube}; }
template <int Tube> CheckSubject biasAudioOf(const Shown &s) { return {{fieldAt(Field::BCAP1, s.bcapIndividual ? Tube : 0)}, -1}; }
template <Field F> CheckSubject one(const Shown &) { return {{F}, -1}; }
CheckSubject faultCurrents(const Shown &) { return {{Field::FCMin, Field::FCMax}, -1}; }

CheckSubject idleBiasOut(const Shown &s)
{
    CheckSubject subject;
    for (int t = 0; t < 4; ++t) {
        const Field field = fieldAt(Field::BCI1, s.bciIndividual ? t : 0);
        if (outside(s.bci[t], idleLimits(s)) && !subject.fields.contains(field))
            subject.fields.append(field);
    }
    return subject;
}

struct Check {
    int number;
    bool (*runs)(const Shown &);
    bool (*fails)(const Shown &);
    int code;
    const char *message;           // %1 and %2 take the limits (a gap has only %1)
    Limits (*limits)(const Shown &); // nullptr: the message has no numbers
    CheckSubject (*subject)(const Shown &);
};

template <int Tube> bool noType(const Shown &s) { return !hasType(s.tubeType[Tube]); }
template <int Tube> bool tubeOut(const Shown &s) { return outsideTubeRange(s, Tube); }
template <int Tube> Limits tubeRange(const Shown &s) { return tubeLimits(s, Tube); }
template <const Limits &L> Limits fixed(const Shown &) { return L; }

// In the order they run; the last failing one's message is the one the window shows.
constexpr Check kChecks[] = {
    {1, zktIndividual, noType<3>, 1, "You must select a Tube Type for Tube 4", nullptr, missingType<3>},
    {2, zktIndividual, noType<2>, 1, "You must select a Tube Type for Tube 3", nullptr, missingType<2>},
    {3, zktIndividual, noType<1>, 1, "You must select a Tube Type for Tube 2", nullptr, missingType<1>},
    {4, zkt, noType<0>, 1, "You must select a Tube Type for Tube 1", nullptr, missingType<0>},
    {5, always, tubeOut<3>, 1,
     "Acceptable range for Tube 4 - Bias Current Audio Present (mA) is %1-%2, please check your input.", tubeRange<3>, biasAudioOf<3>},
    {6, always, tubeOut<2>, 1,
     "Acceptable range for Tube 3 - Bias Current Audio Present (mA) is %1-%2, please check your input.", tubeRange<2>, biasAudioOf<2>},
    {7, always, tubeOut<1>, 1,
     "Acceptable range for Tube 2 - Bias Current Audio Present (mA) is %1-%2, please check your input.", tubeRange<1>, biasAudioOf<1>},
    {8, always, tubeOut<0>, 1,
     "Acceptable range for Tube 1 - Bias Current Audio Present (mA) is %1-%2, please check your input.", tubeRange<0>, biasAudioOf<0>},
    {9, always,
     [](const Shown &s) {
         return std::any_of(s.bci.begin(), s.bci.end(), [&](std::int64_t v) { return outside(v, idleLimits(s)); });
     },
     2, "Acceptable range for Bias Current Idle (mA) is %1-%2, please check your input.", idleLimits, idleBiasOut},
    {10, always, [](const Shown &s) { return outside(s.audioThreshold, kAudioThreshold); }, 3,
     "Acceptable range for Audio Threshold Value is %1-%2, please check your input.", fixed<kAudioThreshold>, one<Field::AT>},
    {11, always, [](const Shown &s) { return outside(s.fcMax, kFaultCurrentMax); }, 4,
     "Acceptable range for Fault Currents Max (mA) is %1-%2, please check your input.", fixed<kFaultCurrentMax>, one<Field::FCMax>},
    {12, always, [](const Shown &s) { return outside(s.fcMin, kFaultCurrentMin); }, 5,
     "Acceptable range for Fault Currents Min (mA) is %1-%2, please check your input.", fixed<kFaultCurrentMin>, one<Field::FCMin>},
    {13, always, [](const Shown &s) { return s.fcMax - s.fcMin < kFaultCurrentGap; }, 8,
     "Fault Currents should have a difference of at least %1 (mA), please check your input.", fixed<kFaultCurrentGapLimits>, faultCurrents},
    {14, always, [](const Shown &s) { return s.fcMin > s.fcMax; }, 7,
     "Fault Currents Min should be smaller value than Fault Currents Max, please check your input.", nullptr, faultCurrents},
    {15, always, [](const Shown &s) { return outside(s.faultTime, kFaultTime); }, 6,
     "Acceptable range for Fault Time (Seconds) is %1-%2, please check your input.", fixed<kFaultTime>, one<Field::FT>},
};

constexpr int kSwapCheck = 14;

} // namespace

QStringList messagesInTubeOrder(const ValidationResult &result)
{
    // Checks 1-4 (a missing tube type) and 5-8 (the bias range) are about tubes 4, 3, 2, 1.
    const auto key = [](int check) {
        if (check >= 1 && check <= 4)
            return std::pair{1, 5 - check};
        if (check >= 5 && check <= 8)
            return std::pair{5, 9 - check};
        return std::pair{check, 0};
    };
    QList<qsizetype> order;
    for (qsizetype i = 0; i < result.messages.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return key(result.failedChecks.value(a)) < key(result.failedChecks.value(b));
    });
    QStringList messages;
    for (const qsizetype i : order)
        messages.append(result.messages[i]);
    return messages;
}

ValidationResult validateSettings(const SettingsInput &input)
{
    const Shown s = shown(input);
    ValidationResult result;
    for (const Check &check : kChecks) {
        if (!check.runs(s) || !check.fails(s))
            continue;
        QString message = QString::fromLatin1(check.message);
        if (check.limits) {
            const Limits limits = check.limits(s);
            message = message.contains(QLatin1String("%2")) ? message.arg(limits.low).arg(limits.high)
                                                             : message.arg(limits.low);
        }
        result.code = check.code;
        result.failedChecks.append(check.number);
        result.messages.append(message);
        result.subjects.append(check.subject(s));
        result.message = message;
        if (check.number == kSwapCheck)
            result.swapFaultCurrents = true;
    }
    return result;
}

std::optional<ValueRange> allowedRange(eeprom::Field field, const SettingsInput &input)
{
    const Shown s = shown(input);
    const auto range = [](Limits limits) { return ValueRange{int(limits.low), int(limits.high)}; };
    const int index = int(field);
    if (index >= int(Field::BCAP1) && index <= int(Field::BCAP4))
        return range(tubeLimits(s, index - int(Field::BCAP1)));
    if (index >= int(Field::BCI1) && index <= int(Field::BCI4))
        return range(idleLimits(s));
    switch (field) {
    case Field::FCMin: return range(kFaultCurrentMin);
    case Field::FCMax: return range(kFaultCurrentMax);
    case Field::FT: return range(kFaultTime);
    case Field::AT: return range(kAudioThreshold);
    default: return std::nullopt;
    }
}

SettingsBounds widestBounds()
{
    int biasLow = kTubeRanges[0].minimumMa, biasHigh = kTubeRanges[0].maximumMa;
    for (const TubeRangeRow &row : kTubeRanges) {
        biasLow = std::min(biasLow, row.minimumMa);
        biasHigh = std::max(biasHigh, row.maximumMa);
    }
    SettingsBounds bounds;
    const auto fill = [](SettingsInput &in, int bias, std::int64_t idle, std::int64_t fcMin, std::int64_t fcMax,
                         std::int64_t faultTime, std::int64_t threshold, int type) {
        in.bcap.fill(bias);
        in.bci.fill(int(idle));
        in.fcMin = int(fcMin);
        in.fcMax = int(fcMax);
        in.faultTime = int(faultTime);
        in.audioThreshold = int(threshold);
        in.tubeType.fill(type);
        in.bcapIndividual = in.bciIndividual = true;
    };
    fill(bounds.low, biasLow, kIdleBias.low, kFaultCurrentMin.low, kFaultCurrentMax.low, kFaultTime.low,
         kAudioThreshold.low, 0);
    fill(bounds.high, biasHigh, kIdleBias.high, kFaultCurrentMin.high, kFaultCurrentMax.high, kFaultTime.high,
         kAudioThreshold.high, kTubeTypeCount - 1);
    return bounds;
}

eeprom::StoredSettings storedSettings(const SettingsInput &input)
{
    // Stored units: a quarter milliampere for currents, a half unit for fault time and threshold.
    const Shown s = shown(input);
    eeprom::StoredSettings out;
    for (int t = 0; t < 4; ++t) {
        out.bcap[t] = std::int32_t(s.bcap[t] * 4);
        out.bci[t] = std::int32_t(s.bci[t] * 4);
    }
    out.fcMin = std::int32_t(s.fcMin * 4);
    out.fcMax = std::int32_t(s.fcMax * 4);
    out.faultTime = std::int32_t(s.faultTime * 2);
    out.audioThreshold = std::int32_t(s.audioThreshold * 2);
    return out;
}
