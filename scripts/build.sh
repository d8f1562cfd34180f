#!/usr/bin/env bash
# Configures and builds into a build folder: build/ normally, build-asan/ with --sanitize
# (address and undefined-behaviour sanitizers), build-full/ with --full (the full editor:
# HALVORIX_ZKT_ENABLED=OFF); both give build-asan-full/; --package builds the installed programs
# only, without the tests, into build-package/ (build-full-package/ with --full). --target NAME (repeatable) builds only
# those targets instead of everything. Further arguments go to cmake's configure step. The
# configure and build output, progress and the compiler's messages, goes to standard error;
# standard output gets only the build folder, for the calling scripts.
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of parallel jobs (default: Ninja's).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sanitize=OFF
restricted=ON
package=OFF
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize=ON ;;
    --full) restricted=OFF ;;
    --package) package=ON ;;
    --target) targets+=(--target "${2:?--target needs a name}"); shift ;;
    *) break ;;
  esac
  shift
done
dir="$root/build"
[ "$sanitize" = ON ] && dir="$dir-asan"
[ "$restricted" = OFF ] && dir="$dir-full"
tests=ON
if [ "$package" = ON ]; then
  dir="$dir-package"
  tests=OFF
fi
{
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHALVORIX_SANITIZE="$sanitize" -DHALVORIX_ZKT_ENABLED="$restricted" -DHALVORIX_BUILD_TESTS="$tests" "$@"
  cmake --build "$dir" "${targets[@]}"
} >&2
echo "$dir"
