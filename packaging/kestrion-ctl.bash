# bash completion for kestrion-ctl                                    -*- shell-script -*-
#
# Commands, options, device kinds and the kinds of key function (key:, mouse:, macro:, ...) are
# fixed; profile names, macro names, setting names, key positions, bound programs and device indexes come from
# the running tool, asked at most 2 s; when it does not answer, they are not offered.

_kestrion_ctl_ask()
{
    timeout 2 "$@" 2>/dev/null
}

_kestrion_ctl()
{
    local program=$1 cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local -a words=() device=()
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --json) ;;
            --device)
                device=(--device "${COMP_WORDS[i + 1]}")
                i=$((i + 1))
                ;;
            *) words+=("${COMP_WORDS[i]}") ;;
        esac
    done

    local candidates=""
    if [[ $prev == --device ]]; then
        candidates="mouse pad headset keyboard $(_kestrion_ctl_ask "$program" devices | cut -f1 | tr -d '*')"
    else
        case ${words[*]} in
            "")
                if [[ $cur == -* ]]; then
                    candidates="--json --device --help --version"
                else
                    candidates="devices profiles profile dpi settings get set apply light-control keys key macros macro
                        bindings bind unbind watch"
                fi
                ;;
            profile) candidates="select add delete export import" ;;
            "profile select" | "profile delete" | bind)
                local IFS=$'\n'
                compopt -o filenames
                COMPREPLY=($(compgen -W "$(_kestrion_ctl_ask "$program" "${device[@]}" profiles | cut -c3-)" -- "$cur"))
                return
                ;;
            "profile export" | "profile import")
                compopt -o filenames
                COMPREPLY=($(compgen -f -- "$cur"))
                return
                ;;
            macro) candidates="import export rename delete" ;;
            "macro export" | "macro rename" | "macro delete")
                local IFS=$'\n'
                compopt -o filenames
                COMPREPLY=($(compgen -W "$(_kestrion_ctl_ask "$program" "${device[@]}" macros | cut -f2)" -- "$cur"))
                return
                ;;
            "macro import" | "macro export "?*)
                if [[ ${words[1]} == import ]] || ((${#words[@]} == 3)); then
                    compopt -o filenames
                    COMPREPLY=($(compgen -f -- "$cur"))
                fi
                return
                ;;
            "bind "?*)
                # A program is named as the user likes; a path to it is one way.
                if ((${#words[@]} == 2)); then
                    compopt -o filenames
                    COMPREPLY=($(compgen -f -- "$cur"))
                fi
                return
                ;;
            unbind)
                local IFS=$'\n'
                compopt -o filenames
                COMPREPLY=($(compgen -W "$(_kestrion_ctl_ask "$program" "${device[@]}" bindings | cut -f1 | sort -u)" -- "$cur"))
                return
                ;;
            "unbind "?*)
                if ((${#words[@]} == 2)); then
                    local IFS=$'\n'
                    compopt -o filenames
                    COMPREPLY=($(compgen -W "$(_kestrion_ctl_ask "$program" "${device[@]}" bindings |
                        awk -F'\t' -v profile="${words[1]}" '$1 == profile { print $2 }')" -- "$cur"))
                fi
                return
                ;;
            dpi) candidates="set" ;;
            "dpi set") candidates="1 2 3 4 5 6 7" ;;
            set | get) candidates=$(_kestrion_ctl_ask "$program" "${device[@]}" settings | cut -d= -f1) ;;
            light-control) candidates="on off" ;;
            key) candidates="set" ;;
            "key set") candidates=$(_kestrion_ctl_ask "$program" "${device[@]}" keys | cut -f1) ;;
            "key set "*)
                # The function's kind; what follows its colon is typed.
                if ((${#words[@]} == 3)); then
                    compopt -o nospace
                    candidates="default disabled show-window key: mouse: swing: wheel: dpi: fire: media: system:
                        shortcut: device-shortcut: macro: recoil: special: macro-key: code:"
                fi
                ;;
        esac
    fi
    COMPREPLY=($(compgen -W "$candidates" -- "$cur"))
}

complete -F _kestrion_ctl kestrion-ctl
