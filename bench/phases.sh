#!/usr/bin/env bash
# Counts where the instructions of the start-up and of one read go, under callgrind, and traces
# the start-up's disk syncs and library loads; prints rows for the benchmark's table (see
# --figures= in bench_main.cpp). Called by bench/run.sh as: phases.sh BUILD_DIR WORK_DIR.
set -euo pipefail
dir="$1"
work="$2"
app="$dir/halvorix"
floor="$dir/bench/bench_baseline_window"
tab=$'\t'

# The start-up runs in a home folder of its own, on the simulator, until the first frame.
run_env=(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
         HALVORIX_PK2CMD="$dir/tools/pk2cmd-sim/pk2cmd-sim" PK2CMD_SIM_STATE="$work/home/module.hex"
         HALVORIX_EXIT_WHEN_PAINTED=1 QT_QPA_PLATFORM=offscreen)
mkdir -p "$work/home"

# Profile part 1 ends where the first frame's quit is called: the teardown is not counted.
profile() { # output-file program [option]
  local out="$1"
  shift
  "${run_env[@]}" valgrind --tool=callgrind --callgrind-out-file="$out" --dump-before='QCoreApplication::quit*' \
    "$@" >/dev/null 2>&1
  callgrind_annotate --inclusive=yes --threshold=100 "$out.1" >"$out.txt" 2>/dev/null
}
total() { awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }' "$1"; }
# The inclusive count of the first (outermost) function whose name starts so.
inclusive() { awk -v f=":$2" 'index($0, f) { gsub(",", "", $1); print $1; exit }' "$1"; }
row() { # group name measured baseline unit target
  [ -n "$3" ] && printf '%s\n' "$1$tab$2$tab$3$tab$4$tab$5$tab$6"
  return 0
}

profile "$work/cg-app.out" "$app"
profile "$work/cg-floor.out" "$floor" --floor
a="$work/cg-app.out.txt"
f="$work/cg-floor.out.txt"
g="8. Start-up by phase (callgrind instructions to the first frame, offscreen)"
row "$g" "whole start-up / reference floor" "$(total "$a")" "$(total "$f")" Ir 1.1
row "$g" "dynamic linking (_dl_start) / reference floor" "$(inclusive "$a" _dl_start)" "$(inclusive "$f" _dl_start)" Ir ""
row "$g" "fonts (the font database) / reference floor" "$(inclusive "$a" 'QFontDatabasePrivate::ensureFontDatabase()')" \
  "$(inclusive "$f" 'QFontDatabasePrivate::ensureFontDatabase()')" Ir ""
row "$g" "application object / reference floor" "$(inclusive "$a" 'QApplication::QApplication(')" \
  "$(inclusive "$f" 'QApplication::QApplication(')" Ir ""
row "$g" "the form (setupUi), fonts included" "$(inclusive "$a" 'Ui_MainWindow::setupUi(')" "" Ir ""
row "$g" "the controller's constructor" "$(inclusive "$a" 'HalvorixAppDelegate::HalvorixAppDelegate(')" "" Ir ""
row "$g" "  of which the device page" "$(inclusive "$a" 'DevicePage::DevicePage(')" "" Ir ""
row "$g" "  of which the history page (list, record, chart)" "$(inclusive "$a" 'HistoryPage::HistoryPage(')" "" Ir ""
row "$g" "  of which the run feedback (busy bar, output pane)" "$(inclusive "$a" 'RunFeedback::RunFeedback(')" "" Ir ""
row "$g" "  of which the start page and programmer link" "$(inclusive "$a" 'ModuleLink::ModuleLink(')" "" Ir ""
row "$g" "  of which the backups and verification" "$(inclusive "$a" 'Safeguards::Safeguards(')" "" Ir ""
row "$g" "  of which the EEPROM view" "$(inclusive "$a" 'HalvorixAppDelegate::installEepromView(')" "" Ir ""
row "$g" "  of which the service report's menu" "$(inclusive "$a" 'ReportActions::ReportActions(')" "" Ir ""
row "$g" "  of which the settings profiles' menu" "$(inclusive "$a" 'ProfileActions::ProfileActions(')" "" Ir ""
row "$g" "start-up sequence (awakeFromNib)" "$(inclusive "$a" 'HalvorixAppDelegate::awakeFromNib()')" "" Ir ""
row "$g" "show: polish and first layout / reference floor (its fonts load here)" "$(inclusive "$a" 'QWidget::show()')" \
  "$(inclusive "$f" 'QWidget::show()')" Ir ""
row "$g" "event loop until the first frame is painted / reference floor" "$(inclusive "$a" 'QCoreApplication::exec()')" \
  "$(inclusive "$f" 'QCoreApplication::exec()')" Ir ""

# One read in the real window (connected twice before), Connect until the result is painted.
QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file="$work/cg-read.out" --collect-atstart=no \
  --toggle-collect='benchOneConnect*' "$dir/bench/halvorix_bench" --one-connect >/dev/null 2>&1
callgrind_annotate --inclusive=yes --threshold=100 "$work/cg-read.out" >"$work/cg-read.txt" 2>/dev/null
r="$work/cg-read.txt"
g="9. One read by phase (callgrind instructions, Connect until painted)"
row "$g" "the whole read in the window" "$(total "$r")" "" Ir ""
row "$g" "  Connect until the run starts" "$(inclusive "$r" 'ModuleLink::doConnect(')" "" Ir ""
row "$g" "  the output taken in" "$(inclusive "$r" 'TaskWrapper::getData()')" "" Ir ""
row "$g" "    of which the programmer-output pane" "$(inclusive "$r" 'ProgrammerLog::append(')" "" Ir ""
row "$g" "  the output pane's batch at the run's end" "$(inclusive "$r" 'ProgrammerLog::endRun(')" "" Ir ""
row "$g" "  the run judged and shown" "$(inclusive "$r" 'SessionRuns::judgeFinishedRun()')" "" Ir ""
row "$g" "  painting" "$(inclusive "$r" 'QWidgetRepaintManager::sync()')" "" Ir ""
prepare="$(inclusive "$r" g_main_context_prepare)"
check="$(inclusive "$r" g_main_context_check)"
row "$g" "  the event loop's own polling while waiting" "$(( ${prepare:-0} + ${check:-0} ))" "" Ir ""

# The start-up's disk syncs and the libraries it opens before the first frame is painted (the
# program then prints "painted" on its standard output).
if command -v strace >/dev/null; then
  rm -rf "$work/home"
  mkdir -p "$work/home"
  # With -f a call another thread makes may be split into "unfinished" and "resumed" lines: only
  # the line that opens a call is counted.
  "${run_env[@]}" strace -f -qq -s 64 -e trace=fdatasync,fsync,openat,write -o "$work/strace.txt" "$app" >/dev/null 2>&1
  before="$(sed '/write(1, "painted /q' "$work/strace.txt")"
  g="10. Start-up, system calls before the first frame (strace)"
  row "$g" "fdatasync/fsync calls" "$(grep -cE '(fdatasync|fsync)\(' <<<"$before" || true)" "" calls ""
  for library in Charts PrintSupport Network; do
    row "$g" "Qt $library libraries opened" "$(grep -E "openat.*libQt6$library" <<<"$before" | grep -cv ENOENT || true)" "" calls ""
  done
  row "$g" "shared libraries opened" "$(grep -E 'openat.*\.so' <<<"$before" | grep -cv ENOENT || true)" "" calls ""
fi
