#!/usr/bin/env bash
# What the first frame does not need stays out of the program: the program and the command-line
# tool load neither Qt Charts, Qt Print Support, Qt Network nor libarchive at start; the chart
# plugin loads Qt Charts, the printing plugin Qt Print Support and the archive plugin libarchive,
# and each offers its plugin instance.
# Usage: check-plugins.sh PROGRAM TOOL CHART_PLUGIN PRINTING_PLUGIN ARCHIVE_PLUGIN
set -euo pipefail
program="$1" tool="$2" chart="$3" printing="$4" archive="$5"
status=0
# Each listing is read whole before it is searched: grep -q stops at the first match, and with
# pipefail the listing command's broken pipe would read as a failure.
for binary in "$program" "$tool"; do
  libraries="$(ldd "$binary")"
  for library in libQt6Charts libQt6PrintSupport libQt6Network libarchive; do
    if grep -q "$library" <<<"$libraries"; then
      echo "$(basename "$binary") loads $library at start" >&2; status=1
    fi
  done
done
for pair in "$chart:libQt6Charts" "$printing:libQt6PrintSupport" "$archive:libarchive"; do
  plugin="${pair%:*}" library="${pair#*:}"
  libraries="$(ldd "$plugin")"
  grep -q "$library" <<<"$libraries" || { echo "$(basename "$plugin") does not load $library" >&2; status=1; }
  symbols="$(nm -D --defined-only "$plugin")"
  grep -q 'qt_plugin_instance' <<<"$symbols" || { echo "$(basename "$plugin") offers no plugin instance" >&2; status=1; }
done
exit "$status"
