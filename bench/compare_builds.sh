#!/usr/bin/env bash
# Two builds of the program side by side in one run: each in a Wine prefix (so a Wine server) of
# its own, started by bench_driver.exe; their press-latency rounds in turns, then their page-load
# rounds and their throughput rounds in turns, so that the machine's drift falls on both. Prints
# the medians and the ratio of the second build over the first per pair of neighbouring rounds
# (median, spread and middle half). For a before/after of one change, where two whole runs of
# bench/run.sh differ by more than the change.
#
#   bench/compare_builds.sh FIRST.exe SECOND.exe [ROUNDS]     (ROUNDS of 250 presses; 20 if not given)
#
# Both run from copies, beside this tree's GFX folder. Nothing talks to anything but 127.0.0.1;
# every load loop is bounded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
[ $# -ge 2 ] || { sed -n '2,10p' "$0" >&2; exit 2; }
first=$(realpath "$1") second=$(realpath "$2") rounds=${3:-20}
for exe in "$first" "$second"; do [ -f "$exe" ] || { echo "no such file: $exe" >&2; exit 2; }; done
latency_requests=250 page_rounds=6 page_loads=100 throughput_rounds=3 throughput_seconds=10

bash scripts/setup.sh >/dev/null
[ -f build/native/build.ninja ] || cmake --preset native >/dev/null
[ -f build/windows/build.ninja ] || cmake --preset windows >/dev/null
cmake --build --preset native --target http_load >/dev/null
cmake --build --preset windows --target Tastovolant bench_driver >/dev/null
load=build/native/bench/http_load

trap '' PIPE
work=$(mktemp -d /tmp/tastovolant-compare.XXXXXX)
chmod 755 "$work"
source scripts/wine_env.sh
declare -A port driver_in driver_out prefix
cleanup() {
  set +e
  for side in 1 2; do
    fd=${driver_in[$side]:-}
    if [ -n "$fd" ]; then
      echo quit >&"$fd"
      exec {fd}>&-
    fi
    [ -n "${prefix[$side]:-}" ] && WINEPREFIX="${prefix[$side]}" wineserver -k >/dev/null 2>&1
  done
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p"; }

exes=("" "$first" "$second")
for side in 1 2; do
  mkdir -p "$work/$side"
  cp -r build/windows/bin/GFX "$work/$side/"
  cp "${exes[$side]}" "$work/$side/Tastovolant.exe"
  prefix[$side]="$root/build/compare-wine-$side"
  use_wine_prefix "${prefix[$side]}" >/dev/null
  wineserver -k >/dev/null 2>&1 || true
  port[$side]=$(free_port)
  mkfifo "$work/$side.in" "$work/$side.out"
  TASTOVOLANT_DIR="Z:$(echo "$work/$side" | tr / '\\')" \
    wine build/windows/bench/bench_driver.exe "${port[$side]}" <"$work/$side.in" >"$work/$side.out" 2>"$work/$side.err" &
  exec {fd_in}>"$work/$side.in" {fd_out}<"$work/$side.out"
  driver_in[$side]=$fd_in driver_out[$side]=$fd_out
  line=""
  IFS= read -r -t 90 line <&"$fd_out" || true
  [[ $line == ready* ]] || { echo "build $side did not start: $(cat "$work/$side.err")" >&2; exit 1; }
  # The pointer rests off both windows, as in bench/run.sh.
  echo "pointer away" >&"$fd_in"
  IFS= read -r -t 30 line <&"$fd_out" || true
done
sleep 2  # start-up work (the update check) is over

echo "press latency: $rounds rounds of $latency_requests presses each, the builds in turns" >&2
: >"$work/latency"
for round in $(seq "$rounds"); do
  # Who goes first alternates, so that neither always follows the other.
  order="1 2"; [ $((round % 2)) -eq 0 ] && order="2 1"
  for side in $order; do
    out=$("$load" latency "${port[$side]}" "/host?m=pp" "$latency_requests" || true)
    echo "$round $side $(echo "$out" | field median_us) $(echo "$out" | field failed)" >>"$work/latency"
  done
done
echo "page load: $page_rounds rounds of $page_loads loads, the builds in turns" >&2
: >"$work/page"
for round in $(seq "$page_rounds"); do
  order="1 2"; [ $((round % 2)) -eq 0 ] && order="2 1"
  for side in $order; do
    out=$("$load" pageload "${port[$side]}" "$page_loads" 6 || true)
    echo "$round $side $(echo "$out" | field median_us)" >>"$work/page"
  done
done
echo "throughput: $throughput_rounds rounds of $throughput_seconds s, 16 clients, the builds in turns" >&2
: >"$work/throughput"
for round in $(seq "$throughput_rounds"); do
  for side in 1 2; do
    out=$("$load" throughput "${port[$side]}" /host 16 "$throughput_seconds" || true)
    echo "$round $side $(echo "$out" | field rps)" >>"$work/throughput"
  done
done

python3 - "$work/latency" "$work/throughput" "$first" "$second" "$work/page" <<'EOF'
import statistics, sys
latency, throughput, page = {}, {}, {}
failed = 0
for line in open(sys.argv[1]):
    round_, side, median, fails = line.split()
    latency.setdefault(side, {})[int(round_)] = float(median) / 1000
    failed += int(fails or 0)
for line in open(sys.argv[5]):
    round_, side, median = line.split()
    page.setdefault(side, {})[int(round_)] = float(median) / 1000
for line in open(sys.argv[2]):
    round_, side, rps = line.split()
    throughput.setdefault(side, []).append(float(rps))

def spread(values):
    return f"{statistics.median(values):.2f} [{min(values):.2f}-{max(values):.2f}]"

def paired(name, figure):
    rounds = sorted(set(figure["1"]) & set(figure["2"]))
    ratios = sorted(figure["2"][r] / figure["1"][r] for r in rounds if figure["1"][r] > 0)
    quarter = len(ratios) // 4
    print(f"{name}, median of the rounds' medians (ms): first {spread(list(figure['1'].values()))}, "
          f"second {spread(list(figure['2'].values()))}")
    print(f"  second / first per pair of rounds: median {statistics.median(ratios):.2f}, "
          f"spread {ratios[0]:.2f}-{ratios[-1]:.2f}, middle half {ratios[quarter]:.2f}-{ratios[-1 - quarter]:.2f}")

print(f"first:  {sys.argv[3]}\nsecond: {sys.argv[4]}")
paired("press latency", latency)
paired("page load", page)
print(f"throughput, 16 clients (requests/s): first {spread(throughput['1'])}, second {spread(throughput['2'])}, "
      f"ratio of the medians {statistics.median(throughput['2']) / statistics.median(throughput['1']):.2f}")
print(f"failed presses: {failed}")
EOF
