#!/usr/bin/env bash
# Installs what is missing, builds what the package holds (not the tests), and makes the Debian
# package in build-package/ (build-full-package/ with --full); prints the package's path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" --package
dir="$("$root/scripts/build.sh" --package "$@")"
(cd "$dir" && cpack -G DEB >&2)
ls "$dir"/halvorix_*.deb
