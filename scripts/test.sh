#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (headless). --sanitize builds and runs
# the suite with the address and undefined-behaviour sanitizers. CTEST_PARALLEL_LEVEL sets how
# many tests run at once (default 4).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" --test
dir="$("$root/scripts/build.sh" "$@")"
. "$root/scripts/runtime-dir.sh"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Under the sanitizers a failed test runs once more: on a loaded machine LeakSanitizer's
# end-of-process scan can itself crash ("Tracer caught signal 11") after every test passed.
# A test that fails twice still fails the run.
repeat=()
case "$dir" in *-asan*) repeat=(--repeat until-pass:2) ;; esac
cd "$dir"
ctest --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-4}" --timeout 600 "${repeat[@]}"
