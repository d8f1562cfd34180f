#!/usr/bin/env bash
# Installs what is missing, builds the program and the simulator, and starts the program.
# Without a programmer at /usr/bin/pk2cmd (and none named by HALVORIX_PK2CMD or chosen under
# Settings ▸ Programmer…) it runs on the simulated module.
#   --full   the full editor (fault settings, restore), built into build-full/
#   --cli    the command-line tool instead of the window (no display needed), on the simulated
#            module in the same case: ./scripts/run.sh --cli doctor, ./scripts/run.sh --cli read
# Further arguments go to the program or the tool (see their --help).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# A step that fails says which one, rather than ending the script without a word.
trap 'status=$?; echo "run.sh: stopped with status $status at line $LINENO: $BASH_COMMAND" >&2' ERR

build_options=()
cli=false
while [ $# -gt 0 ]; do
  case "$1" in
    --full) build_options=(--full) ;;
    --cli) cli=true ;;
    *) break ;;
  esac
  shift
done

# The program is a desktop window: without a display Qt aborts after the whole build, so say
# so before building anything.
if [ "$cli" = false ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'TEXT'
run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), and the program is a desktop window.
  - run it from a terminal on the desktop, or
  - log in with "ssh -X" so that the window opens on your own screen, or
  - try it headless on a virtual display: xvfb-run ./scripts/run.sh   (Debian package xvfb)
The command-line tool needs no display: ./scripts/run.sh --cli read   (or --cli doctor, --cli --help)
TEXT
  exit 1
fi

"$root/scripts/setup.sh"
# Only what is started: the program or the tool (with the report's printer beside it), and the
# simulator it may run; not the tests.
if [ "$cli" = true ]; then
  targets=(--target halvorix-cli --target halvorix-report --target pk2cmd-sim)
else
  targets=(--target halvorix --target pk2cmd-sim)
fi
dir="$("$root/scripts/build.sh" "${build_options[@]}" "${targets[@]}")"
. "$root/scripts/runtime-dir.sh"

program_options=()
# The programmer chosen in the window: "path=" in the [programmer] group of the settings file.
settings="${XDG_CONFIG_HOME:-$HOME/.config}/Halvorix/Halvorix.conf"
chosen=""
# A home that has never run the program has no settings file yet.
if [ -r "$settings" ]; then
  chosen="$(sed -n '/^\[programmer\]/,/^\[/{/^path=/{s///p;q}}' "$settings")"
fi
if [ -z "${HALVORIX_PK2CMD:-}" ] && [ -z "$chosen" ] && [ ! -x /usr/bin/pk2cmd ]; then
  program_options=(--simulate)
  # On standard error, so that the tool's output (--json) stays its own.
  echo "No programmer at /usr/bin/pk2cmd: starting on the simulated module." >&2
fi
# From here the exit status is the program's own, not a failed step of this script.
trap - ERR
if [ "$cli" = true ]; then
  "$dir/halvorix-cli" "${program_options[@]}" "$@"
else
  "$dir/halvorix" "${program_options[@]}" "$@"
fi
