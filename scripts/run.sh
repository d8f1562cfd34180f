#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without a programmer at
# /usr/bin/pk2cmd it runs on the simulated module.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
dir="$("$root/scripts/build.sh" | tail -n 1)"
if [ -z "${HALVORIX_PK2CMD:-}" ] && [ ! -x /usr/bin/pk2cmd ]; then
  export HALVORIX_PK2CMD="$dir/tools/pk2cmd-sim/pk2cmd-sim"
  echo "No programmer at /usr/bin/pk2cmd: starting on the simulated module ($HALVORIX_PK2CMD)."
fi
exec "$dir/halvorix" "$@"
