#include "settings/Validation.h"

#include "settings/TubeRanges.h"

#include <cstdint>
#include <optional>

namespace {


// The input as the checks see it: common mode applied, values in stored units, 64-bit wide.
struct Scaled {
    std::array<std::int64_t, 4> bcap{};
    std::array<std::int64_t, 4> bci{};
    std::array<int, 4> tubeType{};
    std::int64_t fcMin = 0, fcMax = 0, faultTime = 0, audioThreshold = 0;
    bool bcapIndividual = false;
    bool zkt = false;
};

Scaled scale(const SettingsInput &in)
{
    Scaled s;
    for (int t = 0; t < 4; ++t) {
        const int bcapFrom = in.bcapIndividual ? t : 0;
        const int bciFrom = in.bciIndividual ? t : 0;
        s.bcap[t] = std::int64_t(in.bcap[bcapFrom]) * 4;
        s.tubeType[t] = in.tubeType[bcapFrom];
        s.bci[t] = std::int64_t(in.bci[bciFrom]) * 4;
    }
    s.fcMin = std::int64_t(in.fcMin) * 4;
    s.fcMax = std::int64_t(in.fcMax) * 4;
    s.faultTime = std::int64_t(in.faultTime) * 2;
    s.audioThreshold = std::int64_t(in.audioThreshold) * 2;
    s.bcapIndividual = in.bcapIndividual;
    s.zkt = in.zktEnabled;
    return s;
}

bool validType(int index) { return index >= 0 && index < kTubeTypeCount; }
bool hasType(int index) { return validType(index) && index != kNoTypeRow; }

const TubeRangeRow &rangeRow(int index) { return tubeRangeRow(index); }

bool outsideTubeRange(const Scaled &s, int tube)
{
    const int type = s.tubeType[tube];
    if (!validType(type))
        return true;
    const std::int64_t ma = s.bcap[tube] / 4;
    return ma < rangeRow(type).minimumMa || ma > rangeRow(type).maximumMa;
}

bool idleOutOfRange(const Scaled &s)
{
    const std::int64_t highest = s.zkt ? 30 : 100;
    for (const std::int64_t value : s.bci)
        if (value / 4 < 10 || value / 4 > highest)
            return true;
    return false;
}

using Fill = std::optional<std::array<int, 2>>;

Fill noFill(const Scaled &) { return std::nullopt; }
template <int Tube> Fill tubeRangeFill(const Scaled &s)
{
    const TubeRangeRow &row = rangeRow(s.tubeType[Tube]);
    return std::array<int, 2>{row.minimumMa, row.maximumMa};
}
Fill idleFill(const Scaled &s) { return std::array<int, 2>{10, s.zkt ? 30 : 100}; }

bool always(const Scaled &) { return true; }
bool zktIndividual(const Scaled &s) { return s.zkt && s.bcapIndividual; }
bool zkt(const Scaled &s) { return s.zkt; }

struct Check {
    int number;
    bool (*runs)(const Scaled &);
    bool (*fails)(const Scaled &);
    int code;
    const char *message; // %1 and %2 take the two numbers of fill
    Fill (*fill)(const Scaled &);
};

// In the order they run; the last failing one's message is the one shown.
constexpr Check kChecks[] = {
    {1, zktIndividual, [](const Scaled &s) { return !hasType(s.tubeType[3]); }, 1,
     "You must select a Tube Type for Tube 4", noFill},
    {2, zktIndividual, [](const Scaled &s) { return !hasType(s.tubeType[2]); }, 1,
     "You must select a Tube Type for Tube 3", noFill},
    {3, zktIndividual, [](const Scaled &s) { return !hasType(s.tubeType[1]); }, 1,
     "You must select a Tube Type for Tube 2", noFill},
    {4, zkt, [](const Scaled &s) { return !hasType(s.tubeType[0]); }, 1,
     "You must select a Tube Type for Tube 1", noFill},
    {5, always, [](const Scaled &s) { return outsideTubeRange(s, 3); }, 1,
     "Acceptable range for Tube 4 - Bias Current Audio Present (mA) is %1-%2, please check your input.",
     tubeRangeFill<3>},
    {6, always, [](const Scaled &s) { return outsideTubeRange(s, 2); }, 1,
     "Acceptable range for Tube 3 - Bias Current Audio Present (mA) is %1-%2, please check your input.",
     tubeRangeFill<2>},
    {7, always, [](const Scaled &s) { return outsideTubeRange(s, 1); }, 1,
     "Acceptable range for Tube 2 - Bias Current Audio Present (mA) is %1-%2, please check your input.",
     tubeRangeFill<1>},
    {8, always, [](const Scaled &s) { return outsideTubeRange(s, 0); }, 1,
     "Acceptable range for Tube 1 - Bias Current Audio Present (mA) is %1-%2, please check your input.",
     tubeRangeFill<0>},
    {9, always, idleOutOfRange, 2,
     "Acceptable range for Bias Current Idle (mA) is %1-%2, please check your input.", idleFill},
    {10, always, [](const Scaled &s) { return s.audioThreshold < 2 || s.audioThreshold > 200; }, 3,
     "Acceptable range for Audio Threshold Value is 1-100, please check your input.", noFill},
    {11, always, [](const Scaled &s) { return s.fcMax < 40 || s.fcMax > 800; }, 4,
     "Acceptable range for Fault Currents Max (mA) is 10-200, please check your input.", noFill},
    {12, always, [](const Scaled &s) { return s.fcMin < 20 || s.fcMin > 780; }, 5,
     "Acceptable range for Fault Currents Min (mA) is 5-195, please check your input.", noFill},
    {13, always, [](const Scaled &s) { return s.fcMax - s.fcMin < 20; }, 8,
     "Fault Currents should have a difference of at least 5 (mA), please check your input.", noFill},
    {14, always, [](const Scaled &s) { return s.fcMin > s.fcMax; }, 7,
     "Fault Currents Min should be smaller value than Fault Currents Max, please check your input.", noFill},
    {15, always, [](const Scaled &s) { return s.faultTime < 2 || s.faultTime > 20; }, 6,
     "Acceptable range for Fault Time (Seconds) is 1-10, please check your input.", noFill},
};

constexpr int kSwapCheck = 14;

} // namespace

ValidationResult validateSettings(const SettingsInput &input)
{
    const Scaled s = scale(input);
    ValidationResult result;
    for (const Check &check : kChecks) {
        if (!check.runs(s) || !check.fails(s))
            continue;
        result.code = check.code;
        result.failedChecks.append(check.number);
        result.message = QString::fromLatin1(check.message);
        if (const Fill numbers = check.fill(s))
            result.message = result.message.arg((*numbers)[0]).arg((*numbers)[1]);
        if (check.number == kSwapCheck)
            result.swapFaultCurrents = true;
    }
    return result;
}

eeprom::StoredSettings storedSettings(const SettingsInput &input)
{
    const Scaled s = scale(input);
    eeprom::StoredSettings out;
    for (int t = 0; t < 4; ++t) {
        out.bcap[t] = std::int32_t(s.bcap[t]);
        out.bci[t] = std::int32_t(s.bci[t]);
    }
    out.fcMin = std::int32_t(s.fcMin);
    out.fcMax = std::int32_t(s.fcMax);
    out.faultTime = std::int32_t(s.faultTime);
    out.audioThreshold = std::int32_t(s.audioThreshold);
    return out;
}
