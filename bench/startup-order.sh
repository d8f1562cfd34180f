#!/usr/bin/env bash
# Writes src/window/app/startup.order: the program's own functions that run from its start to its
# first frame and on through a quit, as callgrind sees them, for the linker to place together
# (cmake/StartupOrder.cmake). Run it after a change to what the start-up does, with the build
# folders whose programs it should serve (default: build-bench, the benchmarks' Release build,
# and build, the RelWithDebInfo build the README's commands make); their compilers inline
# differently, so the list holds the union of both. Needs valgrind.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -gt 0 ] || set -- "$root/build-bench" "$root/build"
out="$root/src/window/app/startup.order"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The functions callgrind saw run in the object named $2 (callgrind's compressed names:
# "fn=(id) name" names an id once, later lines give the id alone).
functions_in() { # callgrind-file object-suffix
  awk -v object="$2" '
    /^c?ob=\(/ { id = $1; sub(/^c?ob=/, "", id); name = $0; sub(/^c?ob=\([0-9]+\) ?/, "", name)
                 if (name != "") objects[id] = name
                 if ($0 ~ /^ob=/) current = objects[id]; next }
    /^c?fn=\(/ { id = $1; sub(/^c?fn=/, "", id); name = $0; sub(/^c?fn=\([0-9]+\) ?/, "", name)
                 if (name != "") names[id] = name
                 if ($0 ~ /^fn=/ && substr(current, length(current) - length(object) + 1) == object) print names[id] }
  ' "$1"
}

for dir in "$@"; do
  app="$dir/halvorix"
  [ -x "$app" ] || { echo "startup-order.sh: no program at $app" >&2; exit 1; }
  # A new home (the history is seeded) and the same home started again.
  home="$work/home-$(basename "$dir")"
  mkdir -p "$home"
  for run in new again; do
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      HALVORIX_PK2CMD="$dir/tools/pk2cmd-sim/pk2cmd-sim" PK2CMD_SIM_STATE="$home/module.hex" \
      HALVORIX_EXIT_WHEN_PAINTED=1 QT_QPA_PLATFORM=offscreen \
      valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/cg-$run.out" "$app" >/dev/null 2>&1
    functions_in "$work/cg-$run.out" /halvorix >>"$work/names"
  done
done
# Addresses without a name and valgrind's own entries are not symbols the linker knows.
grep -vE '^(0x[0-9a-f]+|\(below main\))$' "$work/names" | LC_ALL=C sort -u >"$out"
echo "startup-order.sh: $(wc -l <"$out") functions in $out" >&2
