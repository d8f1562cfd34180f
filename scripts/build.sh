#!/usr/bin/env bash
# Configures and builds into a build folder: build/ normally, build-asan/ with --sanitize.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build"
extra=()
if [ "${1:-}" = "--sanitize" ]; then
  dir="$root/build-asan"
  extra=(-DHALVORIX_SANITIZE=ON)
  shift
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
echo "$dir"
