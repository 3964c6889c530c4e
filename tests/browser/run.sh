#!/usr/bin/env bash
# Real browsers against the real program, one engine after another, each as a phone's browser
# would use the remote: Blink (Chromium as an Android phone), WebKit (WebKitGTK) and Gecko
# (Firefox ESR). The Windows test process (under Wine) starts the program, its server and a
# keyboard hook, and checks what each engine saw, the keys pressed and the client log; this
# script drives the engines meanwhile, each only once the test has read the log after the last.
#   run.sh <e2e_tests.exe> <program folder (Linux path)> <work folder (Linux path)> <screenshot folder>
set -uo pipefail
exe=$1 work=$3 screenshots=$4
here=$(cd "$(dirname "$0")" && pwd)
engines=(blink webkit gecko)
rm -rf "$work" && mkdir -p "$work" "$screenshots"
export TASTOVOLANT_BROWSER_DIR="Z:$(echo "$work" | tr / '\\')"
wine "$exe" --gtest_filter='Remote.BrowserDriven' &
driver=$!
for _ in $(seq 600); do [ -s "$work/port" ] && break; sleep 0.1; done
if [ ! -s "$work/port" ]; then
  echo "browser test: the program's server did not come up"
  kill $driver 2>/dev/null
  exit 1
fi
port=$(cat "$work/port")

for engine in "${engines[@]}"; do
  result="$work/$engine.json" shot="$screenshots/browser_$engine.png"
  started=$SECONDS
  case $engine in
    webkit) timeout 120 /usr/bin/python3 "$here/press_play_webkit.py" "$port" "$result" "$shot" ;;
    *) timeout 120 node "$here/press_play.mjs" "$engine" "$port" "$result" "$shot" ;;
  esac
  code=$?
  # A driver that could not even start still gives the test an answer to report.
  [ -s "$result" ] || printf '{"engine":"%s","error":"the driver ended with %d and wrote nothing"}' \
    "$engine" "$code" >"$result"
  echo "browser $engine ($((SECONDS - started)) s): $(cat "$result")"
  for _ in $(seq 600); do
    [ -e "$work/$engine.checked" ] || ! kill -0 $driver 2>/dev/null && break
    sleep 0.1
  done
done
wait $driver
