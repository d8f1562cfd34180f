#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a bounded time
# (FUZZ_SECONDS, default 60) on a scratch copy of its seed corpus. A crash, a sanitizer report
# or a leak fails the script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"

"$root/scripts/setup.sh" --fuzz
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DHALVORIX_BUILD_FUZZ=ON -DHALVORIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzz_dump_reader fuzz_history_reader fuzz_hex_reader

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# target, corpus folder, longest input
targets=(
  "fuzz_dump_reader dump_reader 4096"
  "fuzz_history_reader history_reader 65536"
  "fuzz_hex_reader hex_reader 65536"
)
for entry in "${targets[@]}"; do
  read -r target corpus maxlen <<<"$entry"
  work="$scratch/$corpus"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp "$root/tests/fuzz/corpus/$corpus/"* "$work/corpus/"
  echo "== $target for ${seconds}s"
  if ! "$dir/tests/fuzz/$target" -max_total_time="$seconds" -max_len="$maxlen" -timeout=25 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
      "$work/corpus" 2>"$work/log"; then
    tail -n 60 "$work/log" >&2
    mkdir -p "$dir/crashes/$target"
    cp "$work/artifacts/"* "$dir/crashes/$target/" 2>/dev/null || true
    echo "$target failed; inputs kept in $dir/crashes/$target" >&2
    exit 1
  fi
  grep -E '^(stat::number_of_executed_units|Done)' "$work/log" || tail -n 3 "$work/log"
done
