#!/usr/bin/env bash
# The window part of `scripts/demo --screenshot`: starts an Xvfb of its own
# and the window on it, types the six values the way an operator would,
# presses a button, takes the picture and ends the program. With the merge
# button it waits for the run to end and exits non-zero when the run failed.
# When the program ends early, it says so at once, with its exit status.
#
# From the environment: DEMO_PROGRAM, DEMO_PRESS (access, merge or none),
# DEMO_WINDOW_LIMIT_S (how long to wait for the window; default 15),
# DEMO_SHOT (the PNG), DEMO_DBDIR (the demo server's folder), DEMO_SOURCE,
# DEMO_TARGET, DEMO_PASSWORD_FILE (the password's private file: the
# password itself stays out of every environment, the window's included),
# XDG_RUNTIME_DIR (a folder closed to others: the display's cookie and log
# go there) and HARVOLN_TEST_HOST, _PORT, _USER.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=privatedb.sh
source "$ROOT/scripts/lib/privatedb.sh"

# Longest wait for a merge of the demo databases (it takes about a second).
MERGE_LIMIT_S=300
# Longest wait for the window to appear (Wine's first start takes longer).
WINDOW_LIMIT_S=${DEMO_WINDOW_LIMIT_S:-15}

program=
xvfb=
# shellcheck disable=SC2317  # called by the EXIT trap
stop_all() {
    [[ -n "$program" ]] && kill "$program" 2>/dev/null
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null
    return 0
}
trap stop_all EXIT

# A display of its own. Xvfb takes a free number itself and tells it
# (-displayfd): a number guessed beforehand may be taken by another X server
# by the time ours starts. Only holders of the cookie in XAUTHORITY (mode
# 600) can connect. The server loads every cookie of the file, whatever
# display it names, so the entry for the real number can follow once it is
# known. The cookie goes to xauth on standard input, never on a command line.
XAUTHORITY=$(mktemp "$XDG_RUNTIME_DIR/Xauthority.XXXXXX")
export XAUTHORITY
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
printf 'add :0 . %s\n' "$cookie" | xauth -q -f "$XAUTHORITY" source -
xvfb_log=$XDG_RUNTIME_DIR/xvfb.log
exec {display_fd}< <(exec Xvfb -displayfd 1 -auth "$XAUTHORITY" -nolisten tcp -noreset \
    -screen 0 1024x768x24 2>"$xvfb_log")
xvfb=$!
number=
if ! read -r -t 30 -u "$display_fd" number || [[ ! "$number" =~ ^[0-9]+$ ]]; then
    echo "demo: Xvfb did not start; its log ($xvfb_log):" >&2
    cat "$xvfb_log" >&2
    exit 1
fi
exec {display_fd}<&-
export DISPLAY=:$number
printf 'add :%s . %s\n' "$number" "$cookie" | xauth -q -f "$XAUTHORITY" source -
unset cookie
echo "== Xvfb on display :$number"

"$DEMO_PROGRAM" &
program=$!

# True once the program has ended; says so, with its exit status and WHEN.
program_ended() {
    kill -0 "$program" 2>/dev/null && return 1
    local status=0
    wait "$program" 2>/dev/null || status=$?
    echo "demo: the program ended (exit status $status) $1" >&2
    program=
    return 0
}

window=
for ((i = 0; i < WINDOW_LIMIT_S * 10; i++)); do
    if program_ended "before its window appeared"; then
        exit 1
    fi
    window=$(xdotool search --onlyvisible --name '^HARVOLN\(Quendrinx\)' 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && break
    sleep 0.1
done
if [[ -z "$window" ]]; then
    echo "demo: the window did not appear within $WINDOW_LIMIT_S s" >&2
    exit 1
fi
sleep 1
X=0 Y=0
eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^[XY]=[0-9]+$')"

# Fields: 180 x 21 at left 20 in the group box, which stands at 20, 16. The
# text comes by standard input, so that no value (the password least of all)
# is on a command line.
type_into() {
    xdotool mousemove $((X + 20 + 20 + 90)) $((Y + 16 + $1 + 10)) click 1
    xdotool key ctrl+a BackSpace
    printf '%s' "$2" | xdotool type --delay 15 --file -
}
type_into 44 "$HARVOLN_TEST_HOST"
type_into 85 "$HARVOLN_TEST_PORT"
type_into 126 "$DEMO_SOURCE"
type_into 166 "$DEMO_TARGET"
type_into 211 "$HARVOLN_TEST_USER"
password=$(<"$DEMO_PASSWORD_FILE")
type_into 256 "$password"
unset password

# Visible windows of the program: the main one, and any message box.
windows() {
    xdotool search --onlyvisible --pid "$program" 2>/dev/null | wc -l
}

# Rows of this run's merge group that the target shows to another session:
# the group is written first and is seen only once the run committed.
merged_groups() {
    privatedb__sql "$DEMO_DBDIR" --batch --skip-column-names <<EOF
SELECT COUNT(*) FROM \`$DEMO_TARGET\`.Grupy WHERE GR_NAZWA LIKE '#FUZJA%';
EOF
}

outcome=ok
case $DEMO_PRESS in
    access)
        xdotool mousemove $((X + 264 + 46)) $((Y + 58 + 12)) click 1
        sleep 3  # time for the server to answer
        ;;
    merge)
        before=$(windows)
        xdotool mousemove $((X + 264 + 138)) $((Y + 24 + 12)) click 1
        outcome=timeout
        for ((i = 0; i < MERGE_LIMIT_S * 5; i++)); do
            if (($(merged_groups) > 0)); then
                outcome=merged
                break
            fi
            # Every way a run fails ends with a message box.
            if (($(windows) > before)); then
                outcome=failed
                break
            fi
            if program_ended "during the merge"; then
                outcome=gone
                break
            fi
            sleep 0.2
        done
        ;;
esac

# The window paints its last log line; the pointer leaves the buttons.
sleep 0.5
xdotool mousemove 1 1
sleep 0.3
if [[ "$outcome" != gone ]] && program_ended "before the picture was taken"; then
    outcome=gone
fi
if [[ "$outcome" == failed ]]; then
    # The whole screen: the message box stands beside the window.
    import -window root "$DEMO_SHOT"
elif [[ "$outcome" != gone ]]; then
    import -window "$window" "$DEMO_SHOT"
fi

case $outcome in
    merged)
        customers=$(privatedb__sql "$DEMO_DBDIR" --batch --skip-column-names <<EOF
SELECT COUNT(*) FROM \`$DEMO_TARGET\`.Userdb;
EOF
        )
        echo "== merge ended: committed (the log's last line: \"Bazy zostały połączone poprawnie. Dane zapisane.\");"
        echo "   $DEMO_TARGET now has $customers customers"
        ;;
    failed)
        echo "== merge FAILED: the window shows an error message; its log ends with \"Błąd! Operacja przerwana." >&2
        echo "   Dane nie zostały zapisane.\" or \"Błąd połączenia! Operacja przerwana.\" (see the picture)" >&2
        exit 1
        ;;
    gone)
        echo "== FAILED: the program ended (above); no picture taken" >&2
        exit 1
        ;;
    timeout)
        echo "== merge FAILED: no end of the run within $MERGE_LIMIT_S s (see the picture)" >&2
        exit 1
        ;;
esac
