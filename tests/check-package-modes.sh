#!/usr/bin/env bash
# Makes the Debian package with the builder's umask at 000 and checks the modes it carries:
# every folder 0755, every file 0644 or 0755 (the programs in usr/bin 0755), the control files
# 0644 or 0755, nothing writable by anyone but root, whatever umask the package was made with.
set -euo pipefail
build="${1:?usage: check-package-modes.sh BUILD_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
umask 000
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; echo "package modes: cpack failed" >&2; exit 1; }
debs=("$work"/out/*.deb)
deb="${debs[0]}"
[ -f "$deb" ] || { echo "package modes: cpack made no .deb" >&2; exit 1; }
# One line per entry that has another mode than it should: "mode path".
wrong() {
  awk '{
    mode = $1; path = $6
    if (mode ~ /^l/) next
    if (mode ~ /^d/) ok = mode == "drwxr-xr-x"
    else if (path ~ /^\.\/usr\/bin\//) ok = mode == "-rwxr-xr-x"
    else ok = mode == "-rw-r--r--" || mode == "-rwxr-xr-x"
    if (!ok) print mode, path
  }'
}
bad="$(dpkg-deb -c "$deb" | wrong)"
bad="$bad$(dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - | wrong)"
if [ -n "$bad" ]; then
  echo "package modes: made under umask 000, these entries have the wrong mode:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "$(basename "$deb"): made under umask 000, every folder 0755, every file 0644 or 0755"
