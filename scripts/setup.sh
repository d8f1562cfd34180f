#!/usr/bin/env bash
# Installs the Debian packages the project needs, when they are missing, with apt-get (through
# sudo when not run as root). Without options: what building and running the program needs.
#   --package  also what building the Debian package needs (scripts/package.sh)
#   --test     also what the test suite needs (scripts/test.sh), the package's checks included
#   --fuzz     also what the fuzz targets need (scripts/fuzz.sh)
#   --bench    also what the benchmarks need (bench/run.sh)
#   --all      all of these
set -euo pipefail

# lld links the start-up's functions together (cmake/StartupOrder.cmake).
# libarchive writes the support bundle.
# Qt Charts' CMake package needs Qt's OpenGL modules, which qt6-charts-dev does not pull in.
build=(cmake ninja-build g++ lld qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev libarchive-dev fonts-dejavu-core)
package=(dpkg-dev file)                                 # dpkg-shlibdeps and file: the package's dependencies
test=("${package[@]}" srecord gputils desktop-file-utils appstream lintian poppler-utils) # an independent Intel HEX reader; the PIC assembler for a hex fixture; the package's validators; pdftotext for the reports
fuzz=(clang libclang-rt-14-dev)
bench=(valgrind strace libbenchmark-dev xvfb) # xvfb: an X display for the start-up figures when none is set

packages=("${build[@]}")
for option in "$@"; do
  case "$option" in
    --package) packages+=("${package[@]}") ;;
    --test) packages+=("${test[@]}") ;;
    --fuzz) packages+=("${fuzz[@]}") ;;
    --bench) packages+=("${bench[@]}") ;;
    --all) packages+=("${test[@]}" "${fuzz[@]}" "${bench[@]}") ;;
    *) echo "usage: setup.sh [--package] [--test] [--fuzz] [--bench] [--all]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
