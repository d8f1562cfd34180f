# Sourced by the scripts that start the program or its tests. Outside a desktop session (a
# console, ssh, CI) XDG_RUNTIME_DIR is unset and Qt warns about it on every start; give the run
# a private runtime folder, as a session would, and remove it when the script ends.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)" # mode 0700, owned by us: what Qt expects of it
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
