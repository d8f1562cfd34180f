#pragma once
// What the benchmarks share: paired measurements taken side by side, their medians, and the
// figures that end up in the one printed table.
#include <benchmark/benchmark.h>

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

using BenchClock = std::chrono::steady_clock;

double secondsSince(BenchClock::time_point start);
double median(std::vector<double> values);

// One row of the table. A ratio row compares `measured` with `baseline` (both medians);
// a row without a baseline shows `measured` alone.
struct Figure {
    QString group;
    QString name;
    double measured = 0;
    std::optional<double> baseline;
    QString unit;            // "ms", "us", "MB", "Ir"
    std::optional<double> target; // the ratio must not exceed it
    QString note;
};

void addFigure(const Figure &figure);
// The same figure again in the table's first group, where each path stands beside its floor.
void addSummary(Figure figure, const QString &name);
const std::vector<Figure> &figures();

// Repetitions of every paired measurement (HALVORIX_BENCH_REPS, default 21).
int repetitions();

// Runs both sides once per repetition, alternating which goes first so that neither always
// pays for a cold start. Each side returns the seconds it took (or nothing on failure, which
// ends the benchmark with an error). The medians of the two sides are returned in seconds.
struct PairedMedians {
    double measured = 0;
    double baseline = 0;
    bool ok = false;
};
// Runs the sides in turn within each repetition, starting one later each time, and returns
// each side's times (side 0 sets the iteration time); nothing when a side failed (the state
// then says so with the error).
using Side = std::function<std::optional<double>()>;
std::optional<std::vector<std::vector<double>>> runRotated(benchmark::State &state, const std::vector<Side> &sides,
                                                           const char *error);

PairedMedians runPaired(benchmark::State &state, const std::function<std::optional<double>()> &measured,
                        const std::function<std::optional<double>()> &baseline);
