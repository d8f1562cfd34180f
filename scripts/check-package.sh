#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks its control fields and contents,
# validates its desktop entry and metainfo, runs lintian on it (errors fail), unpacks it (dpkg-deb -x) and starts the packaged
# programs from the unpacked tree in a scratch home: the program's --version, --help and a
# mistaken option; the program itself, plain and with --simulate, which must keep running until
# stopped; the simulator; the command-line tool when the package has one.
set -euo pipefail
build="${1:?usage: check-package.sh BUILD_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb="${debs[0]}"

[ "$(dpkg-deb -f "$deb" Package)" = halvorix ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
# The package's version is the program's with the package revision after a "-".
package_version="$(dpkg-deb -f "$deb" Version)"
version="${package_version%-*}"
depends="$(dpkg-deb -f "$deb" Depends)"
grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends does not name Qt Widgets: $depends"
grep -q 'libqt6charts6' <<<"$depends" || fail "Depends does not name Qt Charts (the chart plugin's): $depends"
grep -q 'libqt6printsupport6' <<<"$depends" || fail "Depends does not name Qt Print Support (the printing plugin's): $depends"
grep -q 'libarchive13' <<<"$depends" || fail "Depends does not name libarchive (the archive plugin's): $depends"

root="$work/root"
dpkg-deb -x "$deb" "$root"
metainfo=usr/share/metainfo/org.halvorix.configurator.metainfo.xml
for f in usr/bin/halvorix usr/bin/halvorix-pk2cmd-sim; do
  [ -f "$root/$f" ] && [ -x "$root/$f" ] || fail "not an executable in the package: $f"
done
for plugin in halvorix_chart halvorix_printing halvorix_archive; do
  found=0
  for p in "$root"/usr/lib/*/halvorix/"$plugin".so "$root"/usr/lib/halvorix/"$plugin".so; do [ -f "$p" ] && found=1; done
  [ "$found" -eq 1 ] || fail "the plugin $plugin is not in the package's library folder"
done
doc=usr/share/doc/halvorix
udev=usr/lib/udev/rules.d/70-halvorix-pickit2.rules
for f in usr/share/applications/halvorix.desktop usr/share/icons/hicolor/scalable/apps/halvorix.svg \
    "$metainfo" usr/share/man/man1/halvorix.1.gz usr/share/man/man1/halvorix-pk2cmd-sim.1.gz usr/share/man/man1/halvorix-report.1.gz "$doc/copyright" "$doc/changelog.Debian.gz" "$udev"; do
  [ -f "$root/$f" ] || fail "missing from the package: $f"
done
[ "$(find "$root/usr/share/man" -type f ! -name '*.gz')" = "" ] || fail "manual pages not compressed"
newest_entry="$(zcat "$root/$doc/changelog.Debian.gz" | sed -n 1p)"
grep -qF "halvorix ($package_version)" <<<"$newest_entry" \
  || fail "the changelog's newest entry is not $package_version"
grep -q '^License: GPL-3.0-or-later$' "$root/$doc/copyright" || fail "the copyright file names another licence"
grep -qF 'ATTRS{idVendor}=="04d8", ATTRS{idProduct}=="0033", TAG+="uaccess"' "$root/$udev" \
  || fail "the udev rule does not give the seat's user the programmer"
# lintian's errors and warnings fail the check; its notes are left to the reader of its log.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log" >&2; fail "lintian reports errors or warnings"; }
desktop-file-validate "$root/usr/share/applications/halvorix.desktop"
appstreamcli validate --no-net "$root/$metainfo" >"$work/appstream.log" 2>&1 \
  || { cat "$work/appstream.log" >&2; fail "the metainfo does not validate"; }
# The release the metainfo and the manual page name is the package's.
grep -q "<release version=\"$version\"" "$root/$metainfo" || fail "the metainfo names another release than $version"
grep -q "\"halvorix $version\"" <(zcat "$root/usr/share/man/man1/halvorix.1.gz") || fail "the manual page names another version than $version"

# The packaged programs run in a scratch home, headless, with no programmer chosen beforehand.
home="$work/home"
mkdir -p "$home" && mkdir -m 700 "$work/runtime"
run() {
  env -u HALVORIX_PK2CMD -u PK2CMD_SIM_FAULT HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work/runtime}" QT_QPA_PLATFORM=offscreen "$@"
}
bin="$root/usr/bin"

[ "$(run "$bin/halvorix" --version)" = "halvorix $version" ] || fail "halvorix --version: not 'halvorix $version'"
run "$bin/halvorix" --help >"$work/help" || fail "halvorix --help exited with status $?"
grep -q -- '--simulate' "$work/help" || fail "halvorix --help does not list --simulate"
status=0
run "$bin/halvorix" --no-such-option >"$work/out.txt" 2>"$work/err.txt" || status=$?
[ "$status" -eq 2 ] && [ ! -s "$work/out.txt" ] && grep -q '^Usage: ' "$work/err.txt" \
  || fail "an unknown option: status $status (2 expected), usage on standard error expected"

# Started, the program must still be running when it is stopped (timeout's 124).
for options in "" "--simulate"; do
  status=0
  # shellcheck disable=SC2086 # no options, or one
  run timeout 3 "$bin/halvorix" $options >/dev/null 2>"$work/err.txt" || status=$?
  [ "$status" -eq 124 ] || { cat "$work/err.txt" >&2; fail "halvorix $options ended by itself (status $status)"; }
done
grep -qF "running on the simulated module ($bin/halvorix-pk2cmd-sim)" "$work/err.txt" \
  || { cat "$work/err.txt" >&2; fail "halvorix --simulate did not run the packaged simulator"; }

PK2CMD_SIM_STATE="$home/sim/module.hex" run "$bin/halvorix-pk2cmd-sim" /PPIC16F883 -GE0-7F >"$work/read.txt" \
  || fail "halvorix-pk2cmd-sim: a read failed"
grep -q '^Operation Succeeded$' "$work/read.txt" || fail "halvorix-pk2cmd-sim: the read did not succeed"

checked="halvorix, halvorix-pk2cmd-sim"
if [ -e "$bin/halvorix-cli" ]; then
  [ -f "$root/usr/share/man/man1/halvorix-cli.1.gz" ] || fail "missing from the package: usr/share/man/man1/halvorix-cli.1.gz"
  run "$bin/halvorix-cli" --version >"$work/cli.txt" || fail "halvorix-cli --version exited with status $?"
  grep -qF "$version" "$work/cli.txt" || fail "halvorix-cli --version does not say $version"
  checked="$checked, halvorix-cli"
fi
echo "$(basename "$deb"): contents in place, desktop entry and metainfo valid, no lintian errors or warnings; $checked start from the unpacked tree"
