#!/usr/bin/env bash
# No source of the core or the command-line tool names a Qt Gui or Widgets header. The core's
# include path has no QtGui or QtWidgets folder, so <QWidget> does not compile there, but a
# module-qualified <QtWidgets/QWidget> would; the link check then sees only what is used.
# Usage: check-core-includes.sh SOURCE_ROOT
set -euo pipefail
root="$1"
found="$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Qt(Gui|Widgets|PrintSupport|Charts)/|QtGui>|QtWidgets>)' \
  "$root/src/core" "$root/src/cli" || true)"
if [ -n "$found" ]; then
  echo "the core or the tool includes a Qt Gui or Widgets header:" >&2
  echo "$found" >&2
  exit 1
fi
