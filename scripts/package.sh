#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package in the build folder (build/,
# or build-full/ with --full); prints the package's path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" --package
dir="$("$root/scripts/build.sh" "$@")"
(cd "$dir" && cpack -G DEB >&2)
ls "$dir"/halvorix_*.deb
