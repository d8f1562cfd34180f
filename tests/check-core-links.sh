#!/usr/bin/env bash
# halvorix_core and halvorix-cli stand on Qt Core alone: neither may link Qt Gui or Widgets,
# so the tool runs on a bench without a display stack and the core stays usable by it.
# Usage: check-core-links.sh TOOL CORE_ARCHIVE CORE_LINK_INTERFACE QT_GUI_LIB QT_WIDGETS_LIB
set -euo pipefail
tool="$1" core="$2" interface="$3" gui="$4" widgets="$5"
status=0

# The tool: what the dynamic loader would load.
loads="$(ldd "$tool")"
if grep -E 'libQt6(Gui|Widgets)' <<<"$loads"; then
  echo "halvorix-cli loads Qt Gui or Widgets" >&2; status=1
fi
grep -q 'libQt6Core' <<<"$loads" || { echo "halvorix-cli does not load Qt Core: not the tool?" >&2; status=1; }

# The core is a static archive: what it hands on to whoever links it ...
case ";$interface;" in
  *Gui*|*Widgets*) echo "halvorix_core's link interface names Qt Gui or Widgets: $interface" >&2; status=1 ;;
esac
# ... and no symbol its objects need may be one that Gui or Widgets defines.
needed="$(nm -u --format=posix "$core" | awk 'NF >= 2 && $2 == "U" { print $1 }' | sort -u)"
offered="$(nm -D --defined-only --format=posix "$gui" "$widgets" \
  | awk 'NF >= 2 && $2 ~ /^[TDBR]$/ { sub(/@.*/, "", $1); print $1 }' | sort -u)"
[ -n "$needed" ] || { echo "no undefined symbols read from $core: not the core archive?" >&2; status=1; }
common="$(comm -12 <(printf '%s\n' "$needed") <(printf '%s\n' "$offered"))"
if [ -n "$common" ]; then
  echo "halvorix_core needs symbols of Qt Gui or Widgets:" >&2
  c++filt <<<"$common" | sed -n 1,20p >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "halvorix_core and halvorix-cli link Qt Core only"
exit "$status"
