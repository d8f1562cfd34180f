#!/usr/bin/env bash
# The program and the command-line tool do not load Qt Charts; the chart plugin does, and it
# offers the chart's factory.
# Usage: check-chart-plugin.sh PROGRAM TOOL PLUGIN
set -euo pipefail
program="$1" tool="$2" plugin="$3"
status=0
for binary in "$program" "$tool"; do
  if ldd "$binary" | grep -q 'libQt6Charts'; then
    echo "$(basename "$binary") loads Qt Charts at start" >&2; status=1
  fi
done
ldd "$plugin" | grep -q 'libQt6Charts' || { echo "the chart plugin does not load Qt Charts" >&2; status=1; }
nm -D --defined-only "$plugin" | grep -q 'qt_plugin_instance' \
  || { echo "the chart plugin offers no plugin instance" >&2; status=1; }
exit "$status"
