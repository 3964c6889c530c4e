#!/usr/bin/env bash
# Runs the connect window's end-to-end tests under Wine in a network namespace of their own, so
# that the PC's addresses are known (test_namespace.sh). Wine runs inside with a prefix and a
# wineserver of its own.
# usage: connect_window_test.sh TEST_EXE WINE_PREFIX
set -uo pipefail
exe=$1
prefix=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/e2e/test_namespace.sh"

trap remove_test_namespace EXIT
make_test_namespace "tastovolant-connect-$$" "$prefix" || { echo "connect_tests: no network namespace" >&2; exit 1; }

ip netns exec "$test_ns" bash -c '
  source "$1/scripts/wine_env.sh"
  use_wine_prefix "$2"
  wine reg add "HKCU\Software\Wine\WineBrowser" /v Browsers /d true /f >/dev/null 2>&1
  wine "$3"
' connect_window_test "$root" "$prefix" "$exe"
