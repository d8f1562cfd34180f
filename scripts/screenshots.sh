#!/usr/bin/env bash
# Renders the README's screenshots into docs/: builds the default (restricted) build and runs
# the screenshot test headless on the simulated module, once per look (as the README shows them,
# 800x600, scale 1.5 on a 1366x768 screen, a dark palette), each in a scratch home; the service
# report's PDF becomes docs/service-report-1.png and -2.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
./scripts/build.sh >/dev/null
for look in "" 800x600 scale-1.5 dark; do
  home="$(mktemp -d)"
  HOME="$home" QT_QPA_PLATFORM=offscreen HALVORIX_SCREENSHOT_DIR="$root/docs" HALVORIX_SCREENSHOT_LOOK="$look" \
    build/tests/test_screenshots -silent
  rm -rf "$home"
done
pdftoppm -r 72 -png docs/service-report.pdf docs/service-report
rm docs/service-report.pdf
echo "screenshots.sh: docs/*.png rendered"
