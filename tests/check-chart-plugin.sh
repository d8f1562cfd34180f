#!/usr/bin/env bash
# The program and the command-line tool do not load Qt Charts; the chart plugin does, and it
# offers the chart's factory.
# Usage: check-chart-plugin.sh PROGRAM TOOL PLUGIN
set -euo pipefail
program="$1" tool="$2" plugin="$3"
status=0
# Each listing is read whole before it is searched: grep -q stops at the first match, and with
# pipefail the listing command's broken pipe would read as a failure.
for binary in "$program" "$tool"; do
  libraries="$(ldd "$binary")"
  if grep -q 'libQt6Charts' <<<"$libraries"; then
    echo "$(basename "$binary") loads Qt Charts at start" >&2; status=1
  fi
done
libraries="$(ldd "$plugin")"
grep -q 'libQt6Charts' <<<"$libraries" || { echo "the chart plugin does not load Qt Charts" >&2; status=1; }
symbols="$(nm -D --defined-only "$plugin")"
grep -q 'qt_plugin_instance' <<<"$symbols" \
  || { echo "the chart plugin offers no plugin instance" >&2; status=1; }
exit "$status"
