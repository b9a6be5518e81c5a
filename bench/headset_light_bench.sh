#!/usr/bin/env bash
# The tool with the simulated headset playing a moving effect, which the tool draws and streams to
# the ear cups (twelve 11-byte output reports a frame): CPU of all its threads over N s hidden in
# the tray, then over N s with the window shown on the headset's page, and the lighting reports
# the headset took meanwhile. Runs under Xvfb with a private runtime and data folder.
#   bench/headset_light_bench.sh [build folder] [seconds] [mode: 1 breathing, 2 spectrum]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="${1:-$here/build}/bin"
seconds=${2:-30}
mode=${3:-2}

# shellcheck source=bench/simulated_desk.sh
source "$here/bench/simulated_desk.sh" "${BENCH_DISPLAY:-:95}"

# One command to the simulator's control socket; prints the reply.
devsim_say() {
  python3 - "$runtime/kestrion-vhid/devsim.control" "$1" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
s.sendall((sys.argv[2] + "\n").encode())
print(s.recv(512).decode().strip())
PY
}
devsim_say "unplug cable" >/dev/null
devsim_say "plug headset" >/dev/null

# The tool plays the mode of the selected profile, not the one the headset holds: its only
# profile is the default document with that mode (the list file is rebuilt from it at start).
python3 - "$here/DefaultData/HD.Json" "$XDG_DATA_HOME/Kestrion Z880-ZIR Gaming Mouse/HD" "$mode" <<'PY'
import json, os, sys
document = json.load(open(sys.argv[1]))
document["Device"][0]["LightInfo"]["SelectItem"] = int(sys.argv[3])
document["profilename"], document["profileUUID"] = "Profile1", "bench-headset"
os.makedirs(sys.argv[2], exist_ok=True)
json.dump(document, open(os.path.join(sys.argv[2], "bench-headset.Json"), "w"))
PY

reports() { devsim_say headset-reports | awk '{print $2}'; }

# One run: start, wait for the first pass, settle 5 s, measure; leaves the CPU share in $share.
run() {
  local label=$1; shift
  local trace="$runtime/trace-$label.log" pid cpu0 cpu1 rep0 rep1
  KESTRION_DEBUG="$trace" "$bin/kestrion-config" "$@" >/dev/null 2>&1 &
  pid=$!
  pids+=("$pid")
  until grep -q "main window activated" "$trace" 2>/dev/null; do sleep 0.01; done
  sleep 5
  rep0=$(reports); cpu0=$(cpu_ns "$pid")
  sleep "$seconds"
  cpu1=$(cpu_ns "$pid"); rep1=$(reports)
  share=$(awk -v ns=$((cpu1 - cpu0)) -v s="$seconds" 'BEGIN { printf "%.3f", ns / (s * 1e7) }')
  awk -v label="$label" -v share="$share" -v n=$((rep1 - rep0)) -v s="$seconds" 'BEGIN {
    printf "%-6s CPU %6.3f %% of one core over %d s   lighting reports %6.1f a second (%.1f frames)\n",
           label, share, s, n / s, n / s / 12 }'
  [ "$rep1" -gt "$rep0" ] || echo "$label: no lighting report reached the headset" >&2
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}

# A tray host, when one is installed, so that --tray hides the window; without one it is minimised.
if command -v trayer >/dev/null; then
  trayer --edge top --widthtype request >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  echo "tray host: trayer"
else
  echo "no tray host (install trayer): --tray leaves the window minimised"
fi
run tray --tray
tray=$share
run shown
awk -v t="$tray" -v s="$share" 'BEGIN {
  if (t > 0) printf "shown / tray: %.2f\n", s / t; else print "shown / tray: tray took no CPU" }'
