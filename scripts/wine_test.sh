#!/usr/bin/env bash
# Runs one Windows test under Wine: builds what it needs, starts a virtual display and a Wine
# prefix of its own (build/wine-one), runs the CTest tests whose names match NAME, then stops both.
#   scripts/wine_test.sh NAME [GTEST_ARGS...]
# NAME is a CTest test of the windows preset (ctest --preset windows -N lists them: e2e_tests,
# hostile_tests, win32_tests, packaging_tests, ...). GTEST_ARGS go to the test program through
# GTEST_* variables, e.g. --gtest_filter='MainWindowTest.*' --gtest_repeat=3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ $# -lt 1 ] || [ "$1" = -h ] || [ "$1" = --help ]; then
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
name=$1
shift
# GoogleTest takes each of its flags from a variable as well: --gtest_filter=X is GTEST_FILTER=X.
for argument in "$@"; do
  case $argument in
    --gtest_*=*) flag=${argument%%=*} value=${argument#*=} ;;
    --gtest_*) flag=$argument value=1 ;;
    *) echo "wine_test: $argument is not a GoogleTest flag (--gtest_...)" >&2; exit 2 ;;
  esac
  export "$(echo "GTEST_${flag#--gtest_}" | tr '[:lower:]' '[:upper:]')=$value"
done

[ -f build/windows/build.ninja ] || bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows

source scripts/wine_env.sh
start_xvfb
trap 'wineserver -k >/dev/null 2>&1 || true; stop_xvfb' EXIT
use_wine_prefix "$root/build/wine-one"
# Web addresses that a test makes the program open go nowhere, instead of into a real browser.
wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d true /f >/dev/null 2>&1
ctest --preset windows --no-tests=error -R "$name"
