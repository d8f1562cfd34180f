#include "BenchSupport.h"

#include <QtGlobal>
#include <algorithm>

namespace {
std::vector<Figure> &figureList()
{
    static std::vector<Figure> list;
    return list;
}
} // namespace

double secondsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// Takes a copy because sorting reorders it. {4, 1, 3, 2} gives 2.5, and an empty list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void addFigure(const Figure &figure) { figureList().push_back(figure); }

void addSummary(Figure figure, const QString &name)
{
    figure.group = QStringLiteral("0. Each path against its floor");
    figure.name = name;
    figure.note.clear();
    addFigure(figure);
}

const std::vector<Figure> &figures() { return figureList(); }

int repetitions()
{
    bool ok = false;
    const int reps = qEnvironmentVariableIntValue("HALVORIX_BENCH_REPS", &ok);
    // Unset, non-numeric, zero and negative values all fall back to 21, an odd count whose median
    // is a time really measured.
    return ok && reps > 0 ? reps : 21;
}

std::optional<std::vector<std::vector<double>>> runRotated(benchmark::State &state, const std::vector<Side> &sides,
                                                           const char *error)
{
    const std::size_t n = sides.size();
    std::vector<std::vector<double>> times(n);
    std::size_t rep = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            // With three sides, repetition 1 runs them as 1, 2, 0. Times are stored by side, not
            // by running order.
            const std::size_t side = (rep + i) % n;
            const std::optional<double> t = sides[side]();
            if (!t) {
                state.SkipWithError(error);
                return std::nullopt;
            }
            times[side].push_back(*t);
        }
        // Needs at least one side. The benchmark library uses this time only for benchmarks
        // registered with UseManualTime.
        state.SetIterationTime(times[0].back());
        ++rep;
    }
    return times;
}

PairedMedians runPaired(benchmark::State &state, const std::function<std::optional<double>()> &measured,
                        const std::function<std::optional<double>()> &baseline)
{
    std::vector<double> a, b;
    PairedMedians result;
    int rep = 0;
    for (auto _ : state) {
        std::optional<double> first, second;
        if (rep++ % 2 == 0) {
            first = measured();
            second = baseline();
        } else {
            second = baseline();
            first = measured();
        }
        // Checked before either time is stored, so both lists stay equally long; a failure returns
        // the default result, with ok false.
        if (!first || !second) {
            state.SkipWithError("a measurement failed");
            return result;
        }
        a.push_back(*first);
        b.push_back(*second);
        state.SetIterationTime(*first);
    }
    result.measured = median(a);
    result.baseline = median(b);
    result.ok = !a.empty();
    state.counters["measured_ms"] = result.measured * 1e3;
    state.counters["baseline_ms"] = result.baseline * 1e3;
    // A ratio of the two medians, not a median of ratios: 12 ms against 10 ms gives 1.2. A zero
    // baseline gives 0 instead of a division by zero.
    state.counters["ratio"] = result.baseline > 0 ? result.measured / result.baseline : 0;
    return result;
}
