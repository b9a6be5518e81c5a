#!/usr/bin/env bash
# The files a profile switch opens: the tool runs under strace with a simulated wired mouse, a
# second profile is made by export and import, and the files of the data folder opened while
# `kestrion-ctl profile select` switches to it are counted. Needs strace and dbus-run-session.
#   dbus-run-session -- bench/switch_reads.sh [build folder]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="${1:-$here/build}/bin"
# shellcheck source=bench/simulated_desk.sh
source "$here/bench/simulated_desk.sh" "${BENCH_DISPLAY:-:97}"

trace="$runtime/trace.log"
calls="$runtime/strace.log"
KESTRION_DEBUG="$trace" strace -f -e trace=openat -o "$calls" "$bin/kestrion-config" >/dev/null 2>&1 &
pids+=($!)
until grep -q "main window activated" "$trace" 2>/dev/null; do sleep 0.05; done
sleep 3
"$bin/kestrion-ctl" profile export "$runtime/second.Json"
second=$("$bin/kestrion-ctl" profile import "$runtime/second.Json")
sleep 2
before=$(wc -l <"$calls")
"$bin/kestrion-ctl" profile select "$second"
sleep 3
echo "opened in the data folder while switching (count, flags, file):"
tail -n +$((before + 1)) "$calls" | grep -F "$XDG_DATA_HOME" | grep -v ENOENT |
  sed -E "s|.*\"$XDG_DATA_HOME/[^\"]*/([^\"/]*)\", ([A-Z_|]*).*|\2 \1|; s/\.[A-Za-z0-9]{6}$/.<temporary>/" |
  sort | uniq -c | sort -rn
