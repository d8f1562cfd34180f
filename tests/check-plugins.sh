#!/usr/bin/env bash
# What the first frame does not need stays out of the program: the program and the command-line
# tool load neither Qt Charts, Qt Print Support nor Qt Network at start; the chart plugin loads
# Qt Charts and the printing plugin Qt Print Support, and each offers its plugin instance.
# Usage: check-plugins.sh PROGRAM TOOL CHART_PLUGIN PRINTING_PLUGIN
set -euo pipefail
program="$1" tool="$2" chart="$3" printing="$4"
status=0
# Each listing is read whole before it is searched: grep -q stops at the first match, and with
# pipefail the listing command's broken pipe would read as a failure.
for binary in "$program" "$tool"; do
  libraries="$(ldd "$binary")"
  for library in Charts PrintSupport Network; do
    if grep -q "libQt6$library" <<<"$libraries"; then
      echo "$(basename "$binary") loads Qt $library at start" >&2; status=1
    fi
  done
done
for pair in "$chart:Charts" "$printing:PrintSupport"; do
  plugin="${pair%:*}" library="${pair#*:}"
  libraries="$(ldd "$plugin")"
  grep -q "libQt6$library" <<<"$libraries" || { echo "$(basename "$plugin") does not load Qt $library" >&2; status=1; }
  symbols="$(nm -D --defined-only "$plugin")"
  grep -q 'qt_plugin_instance' <<<"$symbols" || { echo "$(basename "$plugin") offers no plugin instance" >&2; status=1; }
done
exit "$status"
