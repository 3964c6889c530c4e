# Sourced by the scripts of the Windows tests that need the PC's addresses known: a network
# namespace with one adapter at 192.168.77.20/24 with the default route via 192.168.77.1, one at
# 10.99.0.5/24 without a gateway (as a VM's host-only adapter has), and loopback. The adapters are
# the ends of veth pairs whose other ends stay in the namespace too (this kernel has no dummy
# adapters); nothing leaves it, and the tests talk to loopback only. Needs root or CAP_NET_ADMIN.
#   make_test_namespace NAME PREFIX  - makes it (or says why not and fails); TASTOVOLANT_NETNS_ADDRESSES
#                                      names its addresses, the gateway's first; Wine's prefix PREFIX
#                                      is the one whose wineserver goes with it
#   remove_test_namespace            - ends that wineserver and removes the namespace
test_ns=""
test_ns_prefix=""

make_test_namespace() {
  local made
  if ! made=$(ip netns add "$1" 2>&1); then
    echo "could not make the network namespace $1 (ip netns add: ${made:-no reason given}); these tests need root or CAP_NET_ADMIN, as CI has" >&2
    return 1
  fi
  test_ns=$1
  test_ns_prefix=$2
  ip -n "$test_ns" link set lo up &&
    ip -n "$test_ns" link add tv0 type veth peer name tv0peer &&
    ip -n "$test_ns" link add tv1 type veth peer name tv1peer &&
    ip -n "$test_ns" addr add 192.168.77.20/24 dev tv0 &&
    ip -n "$test_ns" addr add 10.99.0.5/24 dev tv1 || return 1
  local link
  for link in tv0 tv0peer tv1 tv1peer; do ip -n "$test_ns" link set "$link" up || return 1; done
  ip -n "$test_ns" route add default via 192.168.77.1 dev tv0 || return 1
  # Name lookups inside ask loopback, never a server outside (ip netns exec mounts this over /etc).
  mkdir -p "/etc/netns/$test_ns"
  echo "nameserver 127.0.0.1" >"/etc/netns/$test_ns/resolv.conf"
  export TASTOVOLANT_NETNS_ADDRESSES="192.168.77.20 10.99.0.5"
}

remove_test_namespace() {
  [ -n "$test_ns" ] || return 0
  ip netns exec "$test_ns" env WINEPREFIX="$test_ns_prefix" wineserver -k >/dev/null 2>&1
  ip netns del "$test_ns" 2>/dev/null
  rm -rf "/etc/netns/$test_ns"
  test_ns=""
}
