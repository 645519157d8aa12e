# shellcheck shell=bash
# Bash completion of harvoln-merge. The options come from the program's own
# --help, so that an option added there completes without an edit here: a
# help line "  --name VALUE  text" is an option that takes a value, and a
# value named like a file (PLIK, FILE, ...) or one of the options known to
# take a file completes file names.

_harvoln_merge_help() {
    local program=$1
    # A path typed with ~ is not expanded in COMP_WORDS.
    if [[ "$program" == \~/* ]]; then
        program=$HOME/${program#"~/"}
    fi
    "$program" --help 2>/dev/null
}

_harvoln_merge() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev='' line option value
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local -a options=() file_options=() value_options=()
    while IFS= read -r line; do
        [[ "$line" =~ ^[[:space:]]+(-[^[:space:],],[[:space:]]+)?(--[[:alnum:]][[:alnum:]-]*)([ =]([^[:space:]]+))? ]] ||
            continue
        option=${BASH_REMATCH[2]}
        value=${BASH_REMATCH[4]}
        options+=("$option")
        [[ -n "$value" ]] || continue
        case $option=$value in
            *=*PLIK* | *=*FILE* | *=*ŚCIEŻKA* | *=*PATH* | --defaults-file=* | --defaults-extra-file=* | --report=* | \
                --ssl-*=* | --socket=*)
                file_options+=("$option")
                ;;
            *)
                value_options+=("$option")
                ;;
        esac
    done < <(_harvoln_merge_help "${COMP_WORDS[0]}")

    COMPREPLY=()
    local known
    for known in "${file_options[@]}"; do
        if [[ "$prev" == "$known" ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0
        fi
    done
    for known in "${value_options[@]}"; do
        # A server, a port, a name: nothing here to offer.
        [[ "$prev" == "$known" ]] && return 0
    done
    mapfile -t COMPREPLY < <(compgen -W "${options[*]}" -- "$cur")
}

complete -F _harvoln_merge harvoln-merge
