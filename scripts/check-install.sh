#!/usr/bin/env bash
# Installs a build into a scratch prefix, checks that the program, its desktop entry and its icon
# land in the standard places, and that the installed program starts and keeps running.
set -euo pipefail
build="${1:?usage: check-install.sh BUILD_DIR}"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/halvorix share/applications/halvorix.desktop share/icons/hicolor/scalable/apps/halvorix.svg; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f" >&2; exit 1; }
done
[ -x "$prefix/bin/halvorix" ] || { echo "bin/halvorix is not executable" >&2; exit 1; }
grep -qx 'Exec=halvorix' "$prefix/share/applications/halvorix.desktop"
grep -qx 'Icon=halvorix' "$prefix/share/applications/halvorix.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/halvorix.desktop"
fi

# Started in a scratch home, the program must still be running when it is stopped (timeout's 124).
mkdir -p "$prefix/home"
status=0
HOME="$prefix/home" XDG_DATA_HOME="$prefix/home/.local/share" QT_QPA_PLATFORM=offscreen \
  timeout 3 "$prefix/bin/halvorix" >/dev/null 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
  echo "the installed program ended by itself (status $status)" >&2
  exit 1
fi
echo "install into a scratch prefix: program, desktop entry and icon in place; program starts"
