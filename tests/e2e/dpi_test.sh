#!/usr/bin/env bash
# Runs the display-scaling tests under Wine at 96, 120, 144 and 192 DPI (100, 125, 150 and 200 %),
# one run of the test program for each. Wine has one DPI for the whole system, read from the
# prefix's registry when its wineserver starts: it is written there and the server started anew.
# The runs share a network namespace (test_namespace.sh), so that the connect window has addresses
# to show, and a virtual display of their own, large enough for the main window at 200 %.
# usage: dpi_test.sh TEST_EXE WINE_PREFIX
set -uo pipefail
exe=$1
prefix=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/e2e/test_namespace.sh"

trap remove_test_namespace EXIT
make_test_namespace "tastovolant-dpi-$$" "$prefix" || { echo "dpi_tests: no network namespace" >&2; exit 1; }

ip netns exec "$test_ns" bash -c '
  source "$1/scripts/wine_env.sh"
  XVFB_SCREEN=2560x1600x24 start_xvfb || exit 1
  trap "wineserver -k >/dev/null 2>&1; stop_xvfb" EXIT
  use_wine_prefix "$2"
  wine reg add "HKCU\Software\Wine\WineBrowser" /v Browsers /d true /f >/dev/null 2>&1
  status=0
  for dpi in 96 120 144 192; do
    echo "dpi_tests: at $dpi DPI"
    wine reg add "HKCU\Control Panel\Desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wine reg add "HKCC\Software\Fonts" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -k >/dev/null 2>&1
    TASTOVOLANT_DPI=$dpi wine "$3" || status=1
  done
  # The prefix is left at 96 DPI, as every other test expects one.
  wine reg add "HKCU\Control Panel\Desktop" /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
  wine reg add "HKCC\Software\Fonts" /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
  exit $status
' dpi_test "$root" "$prefix" "$exe"
