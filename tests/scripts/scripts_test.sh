#!/usr/bin/env bash
# Tests of the scripts' own machinery: the private server (who runs it, what
# it leaves to others, what stop signals and deletes), the build folder
# checks and the locks. Run by scripts/test; by hand:
#
#   tests/scripts/scripts_test.sh [WORK_FOLDER]     (default: build/)
#
# Everything it makes goes into "WORK_FOLDER/scripts test" (a space on
# purpose), removed again at the end.
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../../scripts/lib/privatedb.sh
source "$ROOT/scripts/lib/privatedb.sh"
# shellcheck source=../../scripts/lib/build.sh
source "$ROOT/scripts/lib/build.sh"

WORK="${1:-$ROOT/build}/scripts test"
passed=0
failed=0
helpers=()
helpers_files=()

cleanup() {
    local pid
    privatedb_stop "$WORK/db" >/dev/null 2>&1 || true
    privatedb_stop "$WORK/demo dir/db" >/dev/null 2>&1 || true
    privatedb__remove_home "$WORK/demo dir/db" 2>/dev/null || true
    for pid in "${helpers[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    privatedb__remove_home "$WORK/db" 2>/dev/null || true
    if [[ -n "${long:-}" ]]; then
        privatedb_stop "$long" >/dev/null 2>&1 || true
        privatedb__remove_home "$long" 2>/dev/null || true
    fi
    rm -rf "$WORK" "${helpers_files[@]}"
}
trap cleanup EXIT

check() {
    local name=$1
    shift
    if "$@"; then
        echo "ok - $name"
        passed=$((passed + 1))
    else
        echo "FAILED - $name"
        failed=$((failed + 1))
    fi
}

not() { ! "$@"; }
alive() { kill -0 "$1" 2>/dev/null; }
missing() { [[ ! -e "$1" ]]; }
exists() { [[ -e "$1" ]]; }

rm -rf "$WORK"
mkdir -p "$WORK"

# A pid file left by a server that died names whatever process got the pid
# since: stop must leave that process alone and forget the file.
mkdir -p "$WORK/stale"
sleep 1000 &
bystander=$!
helpers+=("$bystander")
echo "$bystander" >"$WORK/stale/mysqld.pid"
check "status says a stale pid file's process is no server" not \
    "$ROOT/scripts/lib/privatedb.sh" status "$WORK/stale"
"$ROOT/scripts/lib/privatedb.sh" stop "$WORK/stale" 2>"$WORK/stale.err"
check "stop leaves the process of a stale pid file alive" alive "$bystander"
check "stop removes the stale pid file" missing "$WORK/stale/mysqld.pid"
check "stop says the pid file named another process" grep -q "not this server" "$WORK/stale.err"

# An old socket-path file naming some other folder: stop deletes nothing there.
decoy=$(mktemp -d "$WORK/decoy.XXXXXX")
touch "$decoy/mysqld.sock" "$decoy/keep"
echo "$decoy/mysqld.sock" >"$WORK/stale/socket-path"
"$ROOT/scripts/lib/privatedb.sh" stop "$WORK/stale" 2>/dev/null
check "stop leaves a folder that socket-path names alone" exists "$decoy/keep"
check "stop leaves a file that socket-path names alone" exists "$decoy/mysqld.sock"

# The server itself, in a folder whose path has a space. A server whose
# temporary folder is /tmp deletes every /tmp/#sql* file when it starts,
# other servers' temporary tables included.
probe=$(mktemp "/tmp/#sql_harvoln_probe.XXXXXX")
helpers_files+=("$probe")
if privatedb_start "$WORK/db" --fresh 2>"$WORK/start.err"; then
    echo "ok - private server starts in a folder with a space"
    passed=$((passed + 1))
    check "starting leaves other servers' /tmp/#sql files alone" exists "$probe"
    home=$(privatedb__home "$WORK/db")
    pid=$(cat "$WORK/db/mysqld.pid")
    owner=$(stat -c %U "/proc/$pid")
    expected=$(id -un)
    if ((EUID == 0)); then
        expected=$PRIVATEDB_SERVER_ACCOUNT
    fi
    check "the server runs as $expected, never root" test "$owner" == "$expected"
    check "status finds the server" privatedb_status "$WORK/db"
    check "the server's folder is closed to others" test "$(stat -c %a "$home")" == 700
    check "the socket's folder is closed to others" test "$(stat -c %a "$home/run")" == 700
    check "the connection variables are private" test "$(stat -c %a "$WORK/db/env")" == 600
    tmpdir=$(privatedb__sql "$WORK/db" --batch --skip-column-names <<<"SELECT @@tmpdir")
    check "temporary files go to the server's own folder, not /tmp" test "$tmpdir" == "$home/tmp"
    eval "$(privatedb_env "$WORK/db")"
    check "root cannot log in over TCP without a password" not \
        mariadb --no-defaults -h 127.0.0.1 -P "$HARVOLN_TEST_PORT" -u root --execute "SELECT 1" 2>/dev/null
    if ((EUID == 0)); then
        check "another account cannot use the socket" not setpriv --reuid=nobody --regid=nogroup --clear-groups \
            mariadb --no-defaults --socket="$home/run/mysqld.sock" -u root --execute "SELECT 1" 2>/dev/null
    fi
    options=$(umask 077 && mktemp "$WORK/client.XXXXXX")
    printf '[client]\npassword=%s\n' "$HARVOLN_TEST_PASSWORD" >"$options"
    user=$(mariadb --defaults-file="$options" -h 127.0.0.1 -P "$HARVOLN_TEST_PORT" -u "$HARVOLN_TEST_USER" \
        --batch --skip-column-names <<<"SELECT CURRENT_USER()" 2>&1)
    check "the test user logs in over TCP with its password" test "$user" == "harvoln@127.0.0.1"
    privatedb_stop "$WORK/db" >"$WORK/stop.out" 2>/dev/null
    check "stop ends the server" not alive "$pid"
    check "stop says which server it stopped" grep -q -F "stopped the server $pid of " "$WORK/stop.out"
    check "stop removes the pid file" missing "$WORK/db/mysqld.pid"
    check "stop removes the stopped server's password" missing "$WORK/db/env"
else
    cat "$WORK/start.err"
    echo "FAILED - private server starts in a folder with a space"
    failed=$((failed + 1))
fi

# A folder whose path is too long for a socket: the server's own folder goes
# under /var/tmp, and stop takes it away again.
long="$WORK/$(printf 'a-folder-with-a-long-name-%.0s' 1 2 3 4)"
if privatedb_start "$long" 2>"$WORK/start-long.err"; then
    outside=$(readlink "$long/server")
    check "a server folder outside DIR is under /var/tmp" test "${outside#/var/tmp/harvoln-db.}" != "$outside"
    privatedb_stop "$long" 2>/dev/null
    check "stop removes the server folder outside DIR" missing "$outside"
    check "stop removes the link to it" missing "$long/server"
    check "stop removes that server's password" missing "$long/env"
else
    cat "$WORK/start-long.err"
    echo "FAILED - private server starts in a folder with a long path"
    failed=$((failed + 1))
fi

# Build folders.
mkdir -p "$WORK/other-build"
printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\n' "$WORK/another clone" >"$WORK/other-build/CMakeCache.txt"
mkdir -p "$WORK/another clone"
check "a build folder of another clone is refused" not \
    harvoln_check_build_dir "$ROOT" "$WORK/other-build" 2>/dev/null
printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\n' "$ROOT" >"$WORK/other-build/CMakeCache.txt"
check "a build folder of this clone is taken" harvoln_check_build_dir "$ROOT" "$WORK/other-build"
check "an interrupted configure (no Makefile) is configured again" harvoln_needs_configure "$WORK/other-build"
touch "$WORK/other-build/Makefile"
check "a configured build folder is not configured again" not harvoln_needs_configure "$WORK/other-build"
# The sanitizers' folder: configured again until its cache holds the option.
printf 'HARVOLN_SANITIZE:BOOL=OFF\n' >>"$WORK/other-build/CMakeCache.txt"
check "a build folder without an option it needs is configured again" \
    harvoln_needs_configure "$WORK/other-build" -DHARVOLN_SANITIZE=ON
sed -i 's/^HARVOLN_SANITIZE:BOOL=OFF$/HARVOLN_SANITIZE:BOOL=ON/' "$WORK/other-build/CMakeCache.txt"
check "a build folder with the options it needs is not configured again" not \
    harvoln_needs_configure "$WORK/other-build" -DHARVOLN_SANITIZE=ON

# Locks: a second holder is refused and told who holds it.
exec {ready}< <(
    bash -c 'source "$1/scripts/lib/build.sh"; harvoln_lock "$2" "test run" && echo locked && exec sleep 1000' \
        _ "$ROOT" "$WORK/run.lock"
)
read -r -u "$ready" state
holder=$(cat "$WORK/run.lock")
helpers+=("$holder")
bash -c 'source "$1/scripts/lib/build.sh"; harvoln_lock "$2" "test run"' _ "$ROOT" "$WORK/run.lock" \
    >"$WORK/lock.out" 2>&1
refused=$?
check "the first run takes the lock" test "$state" == locked
check "a second run is refused while the lock is held" test "$refused" -ne 0
check "the refusal names the holder" grep -q "process $holder" "$WORK/lock.out"
kill "$holder" 2>/dev/null
exec {ready}<&-

# Bash completion of harvoln-merge, from the built program's own --help and
# from a stand-in whose help has options that take files (as a later
# harvoln-merge may): options complete by prefix, a file option completes
# file names, another value option offers nothing. @EMPTY@ is an empty
# word: the one being typed when nothing is typed yet.
BUILD_DIR=${1:-$ROOT/build}
# shellcheck source=../../packaging/harvoln-merge.bash
source "$ROOT/packaging/harvoln-merge.bash"
mkdir -p "$WORK/completion/dane"
touch "$WORK/completion/raport.txt" "$WORK/completion/rabat.csv"
cat >"$WORK/completion/stand-in" <<'EOF'
#!/bin/sh
cat <<'HELP'
użycie: stand-in --server ADRES --report PLIK
  -h, --help          ten tekst
  --server ADRES      adres IP serwera
  --report PLIK       raport do pliku
  --ssl-ca PLIK       certyfikat urzędu
  --defaults-file=PLIK
                      plik z ustawieniami
  --dry-run           próba
HELP
EOF
chmod +x "$WORK/completion/stand-in"
# Completes the last word of the line; prints the candidates, one a line.
complete_words() {
    local COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMPREPLY=() reply
    _harvoln_merge
    for reply in "${COMPREPLY[@]}"; do
        printf '%s\n' "$reply"
    done
}
merge_tool=$BUILD_DIR/tools/harvoln-merge
stand_in=$WORK/completion/stand-in
prefix=$WORK/completion/ra
while IFS='|' read -r name expected words; do
    read -r -a line <<<"$words"
    line=("${line[@]//@TOOL@/$merge_tool}")
    line=("${line[@]//@STANDIN@/$stand_in}")
    line=("${line[@]//@PREFIX@/$prefix}")
    line=("${line[@]//@EMPTY@/}")
    got=$(complete_words "${line[@]}" | LC_ALL=C sort | tr '\n' ' ')
    expected=${expected//@PREFIX@/$prefix}
    check "completion: $name" test "$got" == "$expected"
done <<'EOF'
an option by its prefix|--dry-run |@TOOL@ --dr
--version, which the help lists|--version |@TOOL@ --server x --vers
no option after a value option|| @TOOL@ --server @EMPTY@
every option when nothing is typed yet|--defaults-file --dry-run --help --report --server --ssl-ca |@STANDIN@ @EMPTY@
an option of the real help by its prefix|--target |@TOOL@ --tar
files after a file option|@PREFIX@bat.csv @PREFIX@port.txt |@STANDIN@ --report @PREFIX@
files after another file option|@PREFIX@bat.csv @PREFIX@port.txt |@STANDIN@ --ssl-ca @PREFIX@
files after an option written with =PLIK|@PREFIX@bat.csv @PREFIX@port.txt |@STANDIN@ --defaults-file @PREFIX@
options of a -h, --help line|--help |@STANDIN@ --he
no files after a value option|| @STANDIN@ --server @PREFIX@
EOF

# scripts/demo --cli on the built programs: the command it prints runs the
# dry run on the demo databases, the server stays up until the command it
# prints to stop it. Its folder has a space, as a clone's may.
demo_dir="$WORK/demo dir"
HARVOLN_SKIP_INSTALL=1 HARVOLN_BUILD_DIR=$BUILD_DIR HARVOLN_DEMO_DIR=$demo_dir \
    "$ROOT/scripts/demo" --cli >"$WORK/demo.out" 2>&1
demo_status=$?
check "demo --cli ends at once, successfully" test "$demo_status" -eq 0
try=$(grep -E '^HARVOLN_PASSWORD=.* --dry-run$' "$WORK/demo.out")
stop=$(grep -E '/privatedb\.sh stop ' "$WORK/demo.out")
check "demo --cli leaves the server running" privatedb_status "$demo_dir/db"
password=$(cat "$demo_dir/password" 2>/dev/null)
check "demo --cli prints no password" not grep -q -F -e "${password:-no password}" "$WORK/demo.out"
(cd / && env -u HARVOLN_PASSWORD bash -c "$try") >"$WORK/demo-try.out" 2>&1
check "the command demo --cli prints runs the dry run" grep -q -x -F \
    "Próba zakończona: transakcja wycofana, dane nie zostały zapisane." "$WORK/demo-try.out"
check "the dry run adds the demo source's 200 customers" grep -q -E '^  Userdb +klienci +200$' "$WORK/demo-try.out"
bash -c "$stop" >/dev/null 2>&1
check "the command demo --cli prints stops the server" not privatedb_status "$demo_dir/db"
if ((failed)); then
    cat "$WORK/demo.out" "$WORK/demo-try.out" 2>/dev/null
fi
privatedb_stop "$demo_dir/db" >/dev/null 2>&1
privatedb__remove_home "$demo_dir/db" 2>/dev/null

# The demo's window helper, on a display of its own, with a program that
# dies at once: it says so, with the exit status, rather than waiting for a
# window that will never come.
mkdir -p "$WORK/window runtime"
chmod 700 "$WORK/window runtime"
printf '#!/bin/sh\nexit 3\n' >"$WORK/dies"
chmod +x "$WORK/dies"
DEMO_PROGRAM=$WORK/dies XDG_RUNTIME_DIR="$WORK/window runtime" "$ROOT/scripts/lib/demo-window.sh" \
    >"$WORK/window.out" 2>&1
window_status=$?
check "the window helper fails when the program dies" test "$window_status" -eq 1
check "the window helper says the program ended before its window" grep -q -F \
    "the program ended (exit status 3) before its window appeared" "$WORK/window.out"

# .ci/run builds for Windows only when the dependencies are built: each
# source unpacked and each build finished (.done), as scripts/windows
# decides whether to build one. A cache of our own, in a table of states.
windeps_ready_in() {
    # shellcheck source=../../scripts/lib/windeps.sh
    (source "$ROOT/scripts/lib/windeps.sh" && HARVOLN_WINDOWS_CACHE=$1 harvoln_windeps_ready)
}
windows_cache() {
    local cache="$WORK/windows cache/$1" skip=$2 package name
    mkdir -p "$cache/src"
    for package in qt6-base:qtbase openssl:openssl mariadb:mariadb googletest:googletest; do
        name=${package#*:}
        mkdir -p "$cache/src/${package%%:*}-1.0" "$cache/$name-1.0"
        [[ "$skip" == "unpacked $name" ]] || touch "$cache/src/${package%%:*}-1.0/.unpacked"
        [[ "$skip" == "done $name" ]] || touch "$cache/$name-1.0/.done"
    done
    echo "$cache"
}
check "a cache with every dependency built is ready" windeps_ready_in "$(windows_cache all none)"
check "an empty cache is not ready" not windeps_ready_in "$WORK/windows cache/empty"
for state in "done qtbase" "done mariadb" "done googletest" "unpacked openssl"; do
    check "a cache whose $state is missing is not ready" not windeps_ready_in "$(windows_cache "${state// /-}" "$state")"
done

# BENCHMARKS.md: a run of scripts/bench rewrites its own part (the sizes up
# to --large, or --huge's 1,000,000 customers) and keeps the other's, in
# whatever order the two kinds of run come.
# shellcheck source=../../scripts/lib/benchmarks.sh
source "$ROOT/scripts/lib/benchmarks.sh"
bench_file="$WORK/bench/BENCHMARKS.md"
mkdir -p "$WORK/bench"
printf '# Benchmarks\nlarge one\n\n' >"$WORK/bench/main1.md"
printf '# Benchmarks\nlarge two\n' >"$WORK/bench/main2.md"
printf '## 1,000,000 customers\nhuge one\n' >"$WORK/bench/huge1.md"
printf '## 1,000,000 customers\nhuge two\n' >"$WORK/bench/huge2.md"
# bench_runs EXPECTED PART:FILE...: the runs from no file at all.
bench_runs() {
    local expected=$1 step
    shift
    rm -f "$bench_file"
    for step; do
        benchmarks_write "$bench_file" "${step%%:*}" "$WORK/bench/${step#*:}.md" || return 1
    done
    diff <(printf '%b' "$expected") "$bench_file"
}
H="$HARVOLN_HUGE_BEGIN\n## 1,000,000 customers\n"
E="$HARVOLN_HUGE_END\n"
check "BENCHMARKS.md: a --huge run alone" bench_runs "${H}huge one\n$E" huge:huge1
check "BENCHMARKS.md: the second run replaces the first" bench_runs "# Benchmarks\nlarge two\n" main:main1 main:main2
check "BENCHMARKS.md: --huge after a run keeps it" bench_runs "# Benchmarks\nlarge one\n\n${H}huge one\n$E" \
    main:main1 huge:huge1
check "BENCHMARKS.md: a run after --huge keeps its part" bench_runs "# Benchmarks\nlarge one\n\n${H}huge one\n$E" \
    huge:huge1 main:main1
check "BENCHMARKS.md: each twice, interleaved" bench_runs "# Benchmarks\nlarge two\n\n${H}huge two\n$E" \
    main:main1 huge:huge1 huge:huge2 main:main2
check "BENCHMARKS.md is readable by all" test "$(stat -c %a "$bench_file")" = 644

echo "script tests: $passed passed, $failed failed"
((failed == 0))
