#!/usr/bin/env bash
# The bash completion of kestrion-ctl: fixed words for commands, options, device kinds and the
# kinds of key function; names from a stand-in for the running tool (what it answers for devices,
# settings, profiles, keys, macros and bindings, asked for the device named on the line); nothing, and nothing said,
# when the tool cannot be asked.
#   ctl_completion_test.sh COMPLETION_FILE
set -uo pipefail
completion=${1:?usage: ctl_completion_test.sh COMPLETION_FILE}
export LC_ALL=C

here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
cat >"$here/kestrion-ctl" <<'STUB'
#!/usr/bin/env bash
case "$*" in
  devices) printf '0*\tmouse\tcable\tonline\t-\tMouse\n1\tMousePad\tcable\tonline\t-\tMousePad\n' ;;
  settings) printf 'report-rate=1000\nlift-off=1\n' ;;
  "--device 1 settings") printf 'light-colour=255\nlight-mode=0\n' ;;
  profiles) printf '* Game\n  Night out\n' ;;
  keys) printf '0\tLeft button\tmouse:left\n1\tRight button\tmouse:right\n' ;;
  macros) printf '0\tReload\t2\tForward\n1\tBurst fire\t4\t\n' ;;
  bindings) printf 'Game\tcs2\nGame\tDirt.exe\nNight out\tfirefox\n' ;;
  "--device 2 keys") printf '0\tEsc\tkey:Esc\n' ;;
  *) echo "unexpected: $*" >&2; exit 2 ;;
esac
STUB
chmod +x "$here/kestrion-ctl"

# shellcheck source=/dev/null
source "$completion"
complete -p kestrion-ctl >/dev/null || { echo "the file registers no completion for kestrion-ctl" >&2; exit 1; }
# Outside readline's own call compopt refuses; what it would set is not under test.
compopt() { :; }

failures=0
# check "EXPECTED|WORDS|SORTED" PROGRAM WORD...: completes the last word of the line.
check() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _kestrion_ctl "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>"$here/said"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd'|')
  if [ "$got" != "$expected" ] || [ -s "$here/said" ]; then
    echo "FAIL: ${*:2}: expected '$expected', got '$got' $(cat "$here/said")" >&2
    failures=$((failures + 1))
  fi
}

ctl=$here/kestrion-ctl
check "apply|bind|bindings|devices|dpi|get|key|keys|light-control|macro|macros|profile|profiles|set|settings|unbind|watch" "$ctl" ""
check "bind|bindings" "$ctl" bin
check "Night out" "$ctl" bind N
check "$here/kestrion-ctl" "$ctl" bind Game "$here/kes"
check "Game|Night out" "$ctl" unbind ""
check "Dirt.exe|cs2" "$ctl" unbind Game ""
check "firefox" "$ctl" unbind "Night out" f
check "" "$ctl" unbind Game cs2 ""
check "profile|profiles" "$ctl" pro
check "--device|--help|--json|--version" "$ctl" --
check "add|delete|export|import|select" "$ctl" --json profile ""
check "Night out" "$ctl" profile delete N
check "delete|export|import|rename" "$ctl" macro ""
check "Burst fire|Reload" "$ctl" macro rename ""
check "Reload" "$ctl" macro export R
check "$here/kestrion-ctl" "$ctl" macro export Reload "$here/kes"
check "$here/kestrion-ctl" "$ctl" macro import "$here/kes"
check "0|1|headset|keyboard|mouse|pad" "$ctl" --device ""
check "1|2|3|4|5|6|7" "$ctl" dpi set ""
check "off|on" "$ctl" --device pad light-control ""
check "lift-off|report-rate" "$ctl" set ""
check "lift-off|report-rate" "$ctl" get ""
check "light-colour|light-mode" "$ctl" --device 1 set light-
check "Night out" "$ctl" profile select N
check "$here/kestrion-ctl" "$ctl" profile import "$here/kes"
check "" "$ctl" devices ""
check "set" "$ctl" key ""
check "0|1" "$ctl" key set ""
check "0" "$ctl" --device 2 key set ""
check "macro-key:|macro:" "$ctl" key set 1 ma
check "default|device-shortcut:|disabled|dpi:" "$ctl" key set 1 d
check "" "$ctl" key set 1 mouse:left ""
# No tool to ask: the fixed words still, no names, no message.
check "headset|keyboard|mouse|pad" "$here/absent" --device ""
check "" "$here/absent" set ""
check "" "$here/absent" profile select ""
check "" "$here/absent" key set ""
check "" "$here/absent" macro delete ""
check "" "$here/absent" unbind ""

[ "$failures" -eq 0 ] || exit 1
echo "completion checks passed"
