#!/usr/bin/env bash
# Runs the connect window's end-to-end tests under Wine in a network namespace of their own, so
# that the PC's addresses are known: one adapter at 192.168.77.20/24 with the default route via
# 192.168.77.1, one at 10.99.0.5/24 without a gateway (as a VM's host-only adapter has), and
# loopback. The adapters are the ends of veth pairs whose other ends stay in the namespace too
# (this kernel has no dummy adapters); nothing leaves it, and the tests talk to loopback only.
# Wine runs inside with a prefix and a wineserver of its own.
# usage: connect_window_test.sh TEST_EXE WINE_PREFIX
set -uo pipefail
exe=$1
prefix=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
ns=tastovolant-connect-$$

fail() {
  echo "connect_tests: $*" >&2
  exit 1
}

if ! made=$(ip netns add "$ns" 2>&1); then
  fail "could not make the network namespace $ns (ip netns add: ${made:-no reason given}); these tests need root or CAP_NET_ADMIN, as CI has"
fi
cleanup() {
  ip netns exec "$ns" env WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1
  ip netns del "$ns" 2>/dev/null
  rm -rf "/etc/netns/$ns"
}
trap cleanup EXIT

set -e
ip -n "$ns" link set lo up
ip -n "$ns" link add tv0 type veth peer name tv0peer
ip -n "$ns" link add tv1 type veth peer name tv1peer
ip -n "$ns" addr add 192.168.77.20/24 dev tv0
ip -n "$ns" addr add 10.99.0.5/24 dev tv1
for link in tv0 tv0peer tv1 tv1peer; do ip -n "$ns" link set "$link" up; done
ip -n "$ns" route add default via 192.168.77.1 dev tv0
# Name lookups inside ask loopback, never a server outside (ip netns exec mounts this over /etc).
mkdir -p "/etc/netns/$ns"
echo "nameserver 127.0.0.1" >"/etc/netns/$ns/resolv.conf"
set +e

export TASTOVOLANT_NETNS_ADDRESSES="192.168.77.20 10.99.0.5"
ip netns exec "$ns" bash -c '
  source "$1/scripts/wine_env.sh"
  use_wine_prefix "$2"
  wine reg add "HKCU\Software\Wine\WineBrowser" /v Browsers /d true /f >/dev/null 2>&1
  wine "$3"
' connect_window_test "$root" "$prefix" "$exe"
