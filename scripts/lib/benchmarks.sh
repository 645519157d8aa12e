#!/usr/bin/env bash
# BENCHMARKS.md holds two kinds of run: the sizes of `scripts/bench` (up to
# --large) and the 1,000,000 customers of `scripts/bench --huge`, which takes
# far longer and runs far less often. Each run rewrites only its own part and
# keeps the other's; the --huge part sits between two marker lines at the end.
#
# Sourced by scripts/bench (and the scripts' tests).

HARVOLN_HUGE_BEGIN='<!-- scripts/bench --huge: its part begins here -->'
HARVOLN_HUGE_END='<!-- scripts/bench --huge: its part ends here -->'

# benchmarks_part FILE main|huge: prints that part of FILE, markers included
# for the --huge part; nothing when FILE does not exist or lacks the part.
benchmarks_part() {
    local file=$1 part=$2
    [[ -f "$file" ]] || return 0
    awk -v want="$part" -v begin="$HARVOLN_HUGE_BEGIN" -v end="$HARVOLN_HUGE_END" '
        $0 == begin { inside = 1 }
        { if ((want == "huge") == (inside == 1)) print }
        $0 == end { inside = 0 }
    ' "$file"
}

# benchmarks_trimmed [FILE]: the text without the blank lines at its end.
benchmarks_trimmed() {
    sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' "$@"
}

# benchmarks_write FILE main|huge NEW: FILE with that part replaced by the
# text in the file NEW (the --huge part gets its markers here) and the other
# part kept as it was. Written through a file beside FILE, so a failure
# leaves FILE whole.
benchmarks_write() {
    local file=$1 part=$2 new=$3 kept main
    kept=$(mktemp "$file.XXXXXX") || return 1
    {
        if [[ "$part" == main ]]; then
            benchmarks_trimmed "$new"
            if [[ -n "$(benchmarks_part "$file" huge)" ]]; then
                echo
                benchmarks_part "$file" huge
            fi
        else
            main=$(benchmarks_part "$file" main | benchmarks_trimmed)
            if [[ -n "$main" ]]; then
                printf '%s\n\n' "$main"
            fi
            echo "$HARVOLN_HUGE_BEGIN"
            cat "$new"
            echo "$HARVOLN_HUGE_END"
        fi
    } >"$kept" || {
        rm -f "$kept"
        return 1
    }
    chmod 644 "$kept" && mv "$kept" "$file"
}
