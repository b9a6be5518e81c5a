#!/usr/bin/env bash
# A fault campaign: the mouse goes away in the middle of a profile switch, cycle after cycle.
#   dbus-run-session -- tests/faults/fault_campaign.sh BIN_FOLDER [CYCLES] [receiver|cable|both]
#
# The tool runs on its own (offscreen) against the simulator in its own process. Two profiles,
# "Alpha" and "Beta", differ in report rate, the first DPI stage and the macro a button plays
# (macros of 40 and 24 events, so that their write spans many packets). Each cycle selects the other
# profile and then takes the mouse away while it is being written, a little later in each cycle of
# eight so that the cut falls into the macros, the keys and the settings in turn:
#   receiver  the mouse is switched off 0.05 to 0.54 s into the switch behind its receiver (every
#             reply 30 ms late) and on again 3 s later;
#   cable     the cable is pulled 0.02 to 0.23 s into the switch and plugged again 2 s later.
# A cycle is lost when the mouse does not hold the selected profile whole (settings page, key table,
# macro area) within 30 s of coming back, or its macro area is left malformed. A cut "between the two
# profiles" left the mouse holding neither whole. Prints the figures
# and exits 1 when any cycle was lost.
set -euo pipefail

bin=${1:?usage: fault_campaign.sh BIN_FOLDER [CYCLES] [receiver|cable|both]}
cycles=${2:-20}
scenarios=${3:-both}
[ "$scenarios" = both ] && scenarios="receiver cable"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "no session bus: run under dbus-run-session" >&2; exit 2; }

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime" XDG_DATA_HOME="$runtime/data" XDG_CONFIG_HOME="$runtime/config"
export QT_QPA_PLATFORM=offscreen
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

control="$runtime/kestrion-vhid/devsim.control"
say() {
  python3 - "$control" "$1" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
s.sendall((sys.argv[2] + "\n").encode())
print(s.makefile().readline().strip())
PY
}
ctl() { "$bin/kestrion-ctl" "$@"; }

# What the mouse holds: the settings page, the key table and the macro container as far as its
# header says it reaches (older bytes past its end do not count).
mouse_state() {
  local macro reply b2 b3 total=4
  macro=$(say "check macro")
  read -r reply _ _ b2 b3 <<<"$(say "dump mouse macro 0 4")"
  if [ "$reply" = ok ] && [ -n "$b3" ]; then
    total=$((16#$b3 * 256 + 16#$b2))
    [ "$total" -gt 4 ] && [ "$total" -le 4096 ] || total=4
  fi
  printf '%s\n%s\n%s\n%s\n' "$(say "dump mouse settings 0 87")" "$(say "dump mouse keys 0 512")" "$macro" \
    "$(say "dump mouse macro 0 $total")"
}

# Waits until the mouse's state stops changing and no write waits; prints it.
settled_state() {
  local before after
  before=$(mouse_state)
  for _ in $(seq 40); do
    sleep 0.5
    after=$(mouse_state)
    if [ "$after" = "$before" ] && [ ! -e "$folder/pending_write.json" ]; then
      echo "$after"
      return
    fi
    before=$after
  done
  echo "the mouse did not settle" >&2
  exit 1
}

macro_document() {
  python3 - "$1" "$2" "$3" <<'PY'
import json, sys
name, guid, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
events = [{"Action": "down" if i % 2 == 0 else "up", "Button": 4 + i // 2 % 20, "Type": 1, "Delay": "12"}
          for i in range(count)]
print(json.dumps({"MacroName": name, "Guid": guid, "Version": 64, "Events": events}))
PY
}

# The exported profile with button 3 playing macro `macro`, a report rate and a first DPI stage.
profile_variant() {
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import json, sys
path, macro, rate, dpi = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
document = json.load(open(path))
entry = document["Device"][0]
entry["KeyList"][3]["Assignment"] = 0x700001 | macro << 8
entry["ReportStages"]["StageActive"] = rate
entry["DPIStages"]["StageDPIs"][0]["StageDPIX"] = dpi
entry["DPIStages"]["StageDPIs"][0]["StageDPIY"] = dpi
json.dump(document, open(path, "w"), indent=3)
PY
}

"$bin/devsim" --plug receiver </dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$control" ] && break; sleep 0.1; done
say "latency 30" >/dev/null

KESTRION_DEBUG="$runtime/trace.log" "$bin/kestrion-config" --tray >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do ctl profiles >/dev/null 2>&1 && break; sleep 0.2; done
list=$(find "$XDG_DATA_HOME" -name ProfileList.ini | head -1)
[ -n "$list" ] || { echo "the tool made no profile list" >&2; exit 1; }
folder=$(dirname "$list")

macro_document "forty" "campaign-forty" 40 >"$folder/campaign-forty.mac"
macro_document "twentyfour" "campaign-twentyfour" 24 >"$folder/campaign-twentyfour.mac"
python3 - "$folder/macro.config" <<'PY'
import json, sys
macros = [{"MacroName": name, "Guid": "campaign-" + name} for name in ("forty", "twentyfour")]
json.dump({"MacroInfo": macros}, open(sys.argv[1], "w"), indent=3)
PY
ctl profile export "$runtime/Alpha.json"
cp "$runtime/Alpha.json" "$runtime/Beta.json"
profile_variant "$runtime/Alpha.json" 0 0 15
profile_variant "$runtime/Beta.json" 1 2 63
[ "$(ctl profile import "$runtime/Alpha.json")" = Alpha ] && [ "$(ctl profile import "$runtime/Beta.json")" = Beta ] ||
  { echo "the profiles could not be imported" >&2; exit 1; }

declare -A wanted
for name in Alpha Beta; do
  ctl profile select "$name"
  wanted[$name]=$(settled_state)
done
[ "${wanted[Alpha]}" != "${wanted[Beta]}" ] || { echo "the two profiles look the same on the mouse" >&2; exit 1; }

failed=0
for scenario in $scenarios; do
  if [ "$scenario" = cable ]; then
    say "unplug receiver" >/dev/null
    say "plug cable" >/dev/null
    settled_state >/dev/null
  fi
  marked=0 midWrite=0 lost=0 malformed=0 slowest=0
  target=Alpha
  for cycle in $(seq "$cycles"); do
    target=$([ "$target" = Alpha ] && echo Beta || echo Alpha)
    step=$((cycle % 8))
    ctl profile select "$target" >/dev/null
    if [ "$scenario" = receiver ]; then
      sleep "$(printf '0.%02d' $((5 + step * 7)))"
      say "mouse off" >/dev/null
      sleep 0.5
    else
      sleep "$(printf '0.%02d' $((2 + step * 3)))"
      say "unplug cable" >/dev/null
      sleep 0.5
    fi
    [ -e "$folder/pending_write.json" ] && marked=$((marked + 1))
    cut=$(mouse_state)
    [ "$cut" != "${wanted[Alpha]}" ] && [ "$cut" != "${wanted[Beta]}" ] && midWrite=$((midWrite + 1))
    if [ "$scenario" = receiver ]; then
      sleep 2.5
      say "mouse on" >/dev/null
    else
      sleep 1.5
      say "plug cable" >/dev/null
    fi
    back=$(date +%s%N)
    state=""
    for _ in $(seq 120); do
      state=$(mouse_state)
      [ "$state" = "${wanted[$target]}" ] && [ ! -e "$folder/pending_write.json" ] && break
      sleep 0.25
    done
    took=$((($(date +%s%N) - back) / 1000000))
    [ "$took" -gt "$slowest" ] && slowest=$took
    if [ "$state" != "${wanted[$target]}" ]; then
      lost=$((lost + 1))
      echo "$scenario cycle $cycle: the mouse does not hold $target" >&2
    fi
    [[ "$(say "check macro")" == "ok malformed"* ]] && malformed=$((malformed + 1))
  done
  echo "$scenario: $cycles cycles, cut between the two profiles $midWrite, marked waiting $marked," \
    "lost $lost, left malformed $malformed, slowest back in step $slowest ms"
  [ "$lost" -eq 0 ] && [ "$malformed" -eq 0 ] || failed=1
done
exit "$failed"
