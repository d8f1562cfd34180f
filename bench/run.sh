#!/usr/bin/env bash
# One command from a fresh clone: installs what is missing (scripts/setup.sh --all), builds the
# benchmarks in build-bench (Release, no tests), counts the instructions of one full read under
# callgrind, splits the start-up and one read by phase (bench/phases.sh), runs the benchmarks
# and prints one table. Options are passed to the benchmark
# program (e.g. --benchmark_filter=History, --verbose). HALVORIX_BENCH_REPS sets the repetitions
# of each paired figure (default 21); HALVORIX_BENCH_BUILD another build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${HALVORIX_BENCH_BUILD:-$root/build-bench}"

"$root/scripts/setup.sh" --all
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "Building the benchmarks in $dir ..." >&2
if ! { cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
         -DHALVORIX_BUILD_BENCH=ON -DHALVORIX_BUILD_TESTS=OFF &&
       cmake --build "$dir" -j2; } >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi

# One full read without a window, counted by callgrind: the count does not depend on the clock.
echo "Counting one full read under callgrind ..." >&2
PK2CMD_SIM_STATE="$work/module.hex" "$dir/tools/pk2cmd-sim/pk2cmd-sim" /PPIC16F883 -GE0-7F >"$work/dump.txt"
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" --collect-atstart=no \
  --toggle-collect='benchOneFullRead*' \
  "$dir/bench/halvorix_bench" --one-full-read "$work/dump.txt" >"$work/callgrind.log" 2>&1
ir="$(awk '/^(summary|totals):/ { print $2; exit }' "$work/callgrind.out")"

# The start-up and one read in the window split by phase (callgrind), the start-up's syncs and
# library loads (strace): rows for the same table.
echo "Counting the start-up and one read by phase ..." >&2
"$root/bench/phases.sh" "$dir" "$work" >"$work/figures.tsv"

# The start-up is also measured on an X display: the one set, else a private Xvfb for this run.
if [ -z "${HALVORIX_BENCH_DISPLAY:-}" ]; then
  if [ -n "${DISPLAY:-}" ]; then
    export HALVORIX_BENCH_DISPLAY="$DISPLAY"
  elif command -v Xvfb >/dev/null; then
    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
    read -r -t 10 -u "$displayfd" number && export HALVORIX_BENCH_DISPLAY=":$number"
  fi
fi

echo "Running the benchmarks (a few minutes) ..." >&2
log="$work/bench.log"
[[ " $* " == *" --verbose "* ]] && log=/dev/stderr
# The read cycle on the X display too: its rows join the table's.
if [ -n "${HALVORIX_BENCH_DISPLAY:-}" ]; then
  DISPLAY="$HALVORIX_BENCH_DISPLAY" QT_QPA_PLATFORM=xcb "$dir/bench/halvorix_bench" "$@" --benchmark_filter='^BM_ReadCycle/' \
    --figures-out="$work/figures.tsv" 2>>"$log" >/dev/null || echo "The read cycle on the X display failed." >&2
fi
QT_QPA_PLATFORM=offscreen "$dir/bench/halvorix_bench" --callgrind-ir="${ir:-0}" --figures="$work/figures.tsv" "$@" 2>"$log" || {
  [ "$log" = /dev/stderr ] || cat "$log" >&2
  exit 1
}
