#!/usr/bin/env bash
# From `kestrion-ctl set` to the bytes in the mouse's memory: the tool runs over the simulated
# wired mouse; the report rate is set N times (250 and 500 Hz in turn). For each set: how long the
# command took, whether the mouse's memory held the value the moment it returned, and how many
# command exchanges the simulator answered meanwhile (10 ms each on this transport: the floor).
# A `get`, which the device takes no part in, gives the command's own start and call cost.
#   dbus-run-session -- bench/ctl_set_bench.sh [build folder] [N]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="${1:-$here/build}/bin"
runs="${2:-20}"
# shellcheck source=bench/simulated_desk.sh
source "$here/bench/simulated_desk.sh" "${BENCH_DISPLAY:-:96}"

# The simulator of simulated_desk.sh logs nothing: this one, on a folder of its own, does.
kill -TERM "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
unset 'pids[-1]'
folder="$runtime/kestrion-vhid"
rm -rf "$folder"
simlog="$runtime/devsim.log"
"$bin/devsim" --folder "$folder" --plug cable --log "$simlog" </dev/null >/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -S "$folder/devsim.control" ] && break; sleep 0.1; done

control() {
  python3 - "$folder/devsim.control" "$1" <<'EOF'
import socket, sys
with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
    s.connect(sys.argv[1])
    s.sendall((sys.argv[2] + "\n").encode())
    reply = b""
    while not reply.endswith(b"\n"):
        part = s.recv(4096)
        if not part:
            break
        reply += part
    print(reply.decode().strip())
EOF
}

trace="$runtime/trace.log"
KESTRION_DEBUG="$trace" "$bin/kestrion-config" >/dev/null 2>&1 &
pids+=($!)
until grep -q "main window activated" "$trace" 2>/dev/null; do sleep 0.05; done
sleep 3

# The command's own cost: a call the device takes no part in.
start=$(date +%s%N)
for _ in $(seq 10); do "$bin/kestrion-ctl" get report-rate >/dev/null; done
echo "kestrion-ctl get (no device work): $((($(date +%s%N) - start) / 10000000)) ms a call"

printf 'run\tms\theld at return\texchanges\n'
total=0 held=0 exchanges_total=0
for run in $(seq "$runs"); do
  if ((run % 2)); then rate=250 word=01; else rate=500 word=02; fi
  lines=$(wc -l <"$simlog")
  start=$(date +%s%N)
  "$bin/kestrion-ctl" set report-rate "$rate"
  end=$(date +%s%N)
  reply=$(control "dump mouse settings 11 1")
  exchanges=$(tail -n +$((lines + 1)) "$simlog" | grep -c "request" || true)
  ms=$(((end - start) / 1000000))
  at_return=no
  [[ "$reply" == *"$word"* ]] && at_return=yes && held=$((held + 1))
  printf '%s\t%s\t%s\t%s\n' "$run" "$ms" "$at_return" "$exchanges"
  total=$((total + ms))
  exchanges_total=$((exchanges_total + exchanges))
  sleep 0.3
done
echo "mean $((total / runs)) ms per set; held at return $held of $runs; $((exchanges_total / runs)) exchanges a set (floor $((exchanges_total * 10 / runs)) ms)"
