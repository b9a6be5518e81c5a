# bash completion for kestrion-ctl                                    -*- shell-script -*-
#
# Commands, options and device kinds are fixed; profile names, setting names and device indexes
# come from the running tool, asked at most 2 s; when it does not answer, they are not offered.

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
                    candidates="devices profiles profile dpi settings set apply light-control"
                fi
                ;;
            profile) candidates="select export import" ;;
            "profile select")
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
            dpi) candidates="set" ;;
            "dpi set") candidates="1 2 3 4 5 6 7" ;;
            set) candidates=$(_kestrion_ctl_ask "$program" "${device[@]}" settings | cut -d= -f1) ;;
            light-control) candidates="on off" ;;
        esac
    fi
    COMPREPLY=($(compgen -W "$candidates" -- "$cur"))
}

complete -F _kestrion_ctl kestrion-ctl
