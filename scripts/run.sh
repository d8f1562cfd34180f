#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without a programmer at
# /usr/bin/pk2cmd (and no HALVORIX_PK2CMD) it runs on the simulated module.
#   --full   the full editor (fault settings, restore), built into build-full/
# Further arguments go to the program (see its --help).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_options=()
if [ "${1:-}" = "--full" ]; then
  build_options=(--full)
  shift
fi
"$root/scripts/setup.sh"
dir="$("$root/scripts/build.sh" "${build_options[@]}")"
. "$root/scripts/runtime-dir.sh"

program_options=()
if [ -z "${HALVORIX_PK2CMD:-}" ] && [ ! -x /usr/bin/pk2cmd ]; then
  program_options=(--simulate)
  echo "No programmer at /usr/bin/pk2cmd: starting on the simulated module."
fi
"$dir/halvorix" "${program_options[@]}" "$@"
