#!/usr/bin/env bash
# A private MariaDB server for tests, the demo and the benchmark: its own data
# directory, 127.0.0.1 and a free port, a user 'harvoln'@'127.0.0.1' with a
# random password. Never the machine's own server.
#
# Use as a command:
#   scripts/lib/privatedb.sh start DIR [--fresh] [--port PORT] [--binlog]
#   scripts/lib/privatedb.sh stop DIR
#   scripts/lib/privatedb.sh env DIR      # prints export lines for eval
#   scripts/lib/privatedb.sh status DIR   # exit 0 when running
# or source it and call privatedb_start / privatedb_stop / privatedb_env /
# privatedb_status with the same arguments.
#
# DIR belongs to whoever runs this: mysqld.pid (the server's process id, which
# stop checks against /proc before it signals anything), env (the connection
# variables, mode 600) and server, the server's own folder (mode 700): data/,
# tmp/ (the server's temporary files, so that it never touches another
# server's in /tmp), run/ (the socket), server.log. When the server's account
# cannot reach DIR, or DIR's path is too long for a socket, server is a link
# to a private folder made with mktemp under /var/tmp instead.
#
# The server never runs as root: run as root, it runs as the system account
# harvoln-db (created when missing); otherwise as the invoking user. The
# server's root account (and the invoking user's, when not root) logs in only
# through the socket, by the client's system account (unix_socket): no
# password exists to leak, and the socket's folder is closed to others.
#
# --fresh deletes DIR (and the folder it links to) first (tests); without it
# an existing data directory is kept (demo). Each start picks a free port
# unless --port is given, and sets a new random password for 'harvoln'.
# stop removes DIR/env, and the server folder when it lies under /var/tmp,
# and says which server it stopped (or that none was running).
# --binlog writes a binary log in statement format, as a server feeding
# statement-based replicas does, so that tests see which statements the
# server calls unsafe to replay.
#
# The variables (printed by env, also in DIR/env):
#   HARVOLN_TEST_HOST=127.0.0.1 HARVOLN_TEST_PORT HARVOLN_TEST_USER=harvoln
#   HARVOLN_TEST_PASSWORD

PRIVATEDB_SERVER_ACCOUNT=harvoln-db
# Folders made for servers whose DIR their account cannot reach; only paths
# of this shape are ever deleted outside DIR.
PRIVATEDB_OUTSIDE_PATTERN='^/var/tmp/harvoln-db\.[A-Za-z0-9]{6,}$'

privatedb__fail() {
    echo "privatedb: $*" >&2
    return 1
}

privatedb__bin() {
    local name=$1 path
    for path in "$(command -v "$name" 2>/dev/null || true)" "/usr/sbin/$name" "/usr/bin/$name"; do
        if [[ -n "$path" && -x "$path" ]]; then
            echo "$path"
            return 0
        fi
    done
    privatedb__fail "$name not found (is mariadb-server installed?)"
}

# True when something accepts connections on 127.0.0.1:$1.
privatedb__port_busy() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

privatedb__free_port() {
    local tries port
    for ((tries = 0; tries < 200; tries++)); do
        port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
        if ! privatedb__port_busy "$port"; then
            echo "$port"
            return 0
        fi
    done
    privatedb__fail "no free port found"
}

# The account the server runs as.
privatedb__account() {
    if ((EUID == 0)); then
        echo "$PRIVATEDB_SERVER_ACCOUNT"
    else
        id -un
    fi
}

privatedb__ensure_account() {
    ((EUID == 0)) || return 0
    getent passwd "$PRIVATEDB_SERVER_ACCOUNT" >/dev/null && return 0
    echo "privatedb: creating the system account $PRIVATEDB_SERVER_ACCOUNT for private servers" >&2
    # Another run may create it at the same moment.
    useradd --system --user-group --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin "$PRIVATEDB_SERVER_ACCOUNT" 2>/dev/null ||
        getent passwd "$PRIVATEDB_SERVER_ACCOUNT" >/dev/null ||
        privatedb__fail "could not create the system account $PRIVATEDB_SERVER_ACCOUNT (useradd)"
}

# Runs a command as the server's account, from / (the caller's folder may be
# closed to that account).
privatedb__as_server() {
    if ((EUID == 0)); then
        (cd / && exec setpriv --reuid="$PRIVATEDB_SERVER_ACCOUNT" \
            --regid="$(id -g "$PRIVATEDB_SERVER_ACCOUNT")" --init-groups -- "$@")
    else
        (cd / && exec "$@")
    fi
}

# The server's own folder (data, temporary files, socket, log).
privatedb__home() {
    local dir=$1
    if [[ -L "$dir/server" ]]; then
        readlink "$dir/server"
    else
        echo "$dir/server"
    fi
}

privatedb__socket() {
    echo "$(privatedb__home "$1")/run/mysqld.sock"
}

# Runs the mariadb client over the socket as the invoking account, which the
# server lets in by its system account alone.
privatedb__sql() {
    local dir=$1 client
    shift
    client=$(privatedb__bin mariadb) || return 1
    "$client" --no-defaults --protocol=socket --socket="$(privatedb__socket "$dir")" \
        --user="$(id -un)" "$@"
}

# An SQL string literal of $1.
privatedb__literal() {
    local value=${1//\\/\\\\}
    value=${value//\'/\'\'}
    printf "'%s'" "$value"
}

# True when process $1 is the server of DIR $2: a mariadbd (or mysqld) whose
# data directory is this DIR's, read from /proc, not trusted from a pid file.
privatedb__is_ours() {
    local pid=$1 dir=$2 argument home
    local -a argv=()
    [[ "$pid" =~ ^[1-9][0-9]*$ && -r "/proc/$pid/cmdline" ]] || return 1
    mapfile -d '' -t argv 2>/dev/null <"/proc/$pid/cmdline" || return 1
    ((${#argv[@]} > 0)) || return 1
    case ${argv[0]##*/} in
        mariadbd | mysqld) ;;
        *) return 1 ;;
    esac
    home=$(privatedb__home "$dir")
    for argument in "${argv[@]:1}"; do
        # The second form: servers started before the server folder existed.
        if [[ "$argument" == "--datadir=$home/data" || "$argument" == "--datadir=$dir/data" ]]; then
            return 0
        fi
    done
    return 1
}

# The process id of DIR's running server; fails when none runs.
privatedb__running_pid() {
    local dir=$1 file pid
    for file in "$dir/mysqld.pid" "$(privatedb__home "$dir")/mysqld.pid"; do
        [[ -f "$file" ]] || continue
        pid=$(cat "$file" 2>/dev/null) || continue
        if privatedb__is_ours "$pid" "$dir"; then
            echo "$pid"
            return 0
        fi
    done
    return 1
}

privatedb_status() {
    local dir=${1:?usage: privatedb_status DIR}
    [[ -d "$dir" ]] || return 1
    dir=$(cd "$dir" && pwd)
    privatedb__running_pid "$dir" >/dev/null
}

privatedb_env() {
    local dir=${1:?usage: privatedb_env DIR}
    [[ -f "$dir/env" ]] || privatedb__fail "no server environment in $dir (start it first)" || return 1
    cat "$dir/env"
}

privatedb_stop() {
    local dir=${1:?usage: privatedb_stop DIR}
    local pid i file stale home
    if [[ ! -d "$dir" ]]; then
        echo "privatedb: no server was running in $dir"
        return 0
    fi
    dir=$(cd "$dir" && pwd)
    home=$(privatedb__home "$dir")
    if pid=$(privatedb__running_pid "$dir"); then
        kill -TERM "$pid" 2>/dev/null || true
        for ((i = 0; i < 300; i++)); do
            privatedb__is_ours "$pid" "$dir" || break
            sleep 0.1
        done
        if privatedb__is_ours "$pid" "$dir"; then
            echo "privatedb: server $pid did not stop in 30 s, killing it" >&2
            kill -KILL "$pid" 2>/dev/null || true
        fi
        echo "privatedb: stopped the server $pid of $dir"
    else
        echo "privatedb: no server was running in $dir"
    fi
    # A pid file that names another process (the server died, the pid went
    # to someone else) is only removed; that process is none of ours.
    for file in "$dir/mysqld.pid" "$home/mysqld.pid"; do
        [[ -f "$file" ]] || continue
        stale=$(cat "$file" 2>/dev/null || true)
        if [[ -n "$stale" && "$stale" != "${pid:-}" ]] && ! privatedb__is_ours "$stale" "$dir" &&
            kill -0 "$stale" 2>/dev/null; then
            echo "privatedb: $file named process $stale, which is not this server; left it alone" >&2
        fi
        rm -f "$file"
    done
    rm -f "$home/run/mysqld.sock" "$home/run/mysqld.sock.lock"
    privatedb__forget_old_socket "$dir"
    # The stopped server's password is of no use to anyone any more. A server
    # folder under /var/tmp (data, logs: a hundred megabytes) would outlive
    # DIR; one inside DIR stays for the next start (the demo's).
    rm -f "$dir/env"
    if [[ -L "$dir/server" ]] && ! privatedb__running_pid "$dir" >/dev/null; then
        privatedb__remove_home "$dir"
    fi
    return 0
}

# Servers started before the server folder existed kept their socket in a
# folder named by DIR/socket-path when DIR's path was long: only such a
# socket and its then empty folder go, never whatever else the file names.
privatedb__forget_old_socket() {
    local dir=$1 socket
    [[ -f "$dir/socket-path" ]] || return 0
    socket=$(cat "$dir/socket-path" 2>/dev/null || true)
    if [[ "$socket" =~ ^/tmp/harvoln-db\.[A-Za-z0-9]{6,}/mysqld\.sock$ && ! -L "$(dirname "$socket")" ]]; then
        [[ -S "$socket" ]] && rm -f "$socket"
        rmdir "$(dirname "$socket")" 2>/dev/null || true
    fi
    rm -f "$dir/socket-path"
}

# Deletes DIR's server folder, also when it lies outside DIR.
privatedb__remove_home() {
    local dir=$1 target
    if [[ -L "$dir/server" ]]; then
        target=$(readlink "$dir/server")
        if [[ "$target" =~ $PRIVATEDB_OUTSIDE_PATTERN && -d "$target" && ! -L "$target" ]]; then
            rm -rf "$target"
        else
            echo "privatedb: $dir/server points at $target, which is not a server folder of ours; left it alone" >&2
        fi
        rm -f "$dir/server"
    else
        rm -rf "$dir/server"
    fi
}

# True when the server's account can reach folder $1 (every folder above it
# searchable by that account).
privatedb__reachable() {
    ((EUID == 0)) || return 0
    privatedb__as_server test -x "$1" 2>/dev/null
}

# Makes (or reuses) DIR's server folder, owned by the server's account and
# closed to everyone else; prints its path.
privatedb__make_home() {
    local dir=$1 account home
    account=$(privatedb__account)
    home=$(privatedb__home "$dir")
    local socket="$dir/server/run/mysqld.sock"
    if [[ ! -L "$dir/server" ]] && { ((${#socket} > 100)) || ! privatedb__reachable "$dir"; }; then
        # A socket path must stay under 108 bytes, and the server's account
        # must be able to walk down to its files (a clone under /root, mode
        # 700, is closed to it).
        rm -rf "$dir/server"
        home=$(mktemp -d /var/tmp/harvoln-db.XXXXXX) || return 1
        ln -s "$home" "$dir/server"
    elif [[ -L "$dir/server" && ! -d "$home" ]]; then
        # The folder outside went (e.g. /var/tmp was cleaned): a new one.
        rm -f "$dir/server"
        privatedb__make_home "$dir"
        return
    fi
    mkdir -p "$home/tmp" "$home/run"
    chmod 700 "$home" "$home/tmp" "$home/run"
    if ((EUID == 0)); then
        chown -R "$account:$(id -gn "$account")" "$home"
    fi
    echo "$home"
}

privatedb_start() {
    local dir=${1:?usage: privatedb_start DIR [--fresh] [--port PORT] [--binlog]}
    shift
    local fresh=0 port="" binlog=()
    while (($#)); do
        case $1 in
            --fresh) fresh=1 ;;
            --binlog) binlog=(--log-bin=binlog --binlog-format=STATEMENT --server-id=1) ;;
            --port) port=${2:?--port needs a value}; shift ;;
            *) privatedb__fail "unknown option $1"; return 1 ;;
        esac
        shift
    done
    local mariadbd install_db
    mariadbd=$(privatedb__bin mariadbd) || return 1
    install_db=$(privatedb__bin mariadb-install-db) || return 1
    privatedb__ensure_account || return 1

    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    # A server left running here goes first; no word when there was none.
    privatedb_stop "$dir" | grep -v -F "no server was running" || true
    # What servers started before the server folder existed left in DIR.
    rm -rf "$dir/data" "$dir/mysqld.sock" "$dir/install.log" "$dir/server.log"
    if ((fresh)); then
        privatedb__remove_home "$dir"
        rm -rf "$dir"
        mkdir -p "$dir"
    fi
    local home
    home=$(privatedb__make_home "$dir") || return 1
    local socket="$home/run/mysqld.sock"

    if [[ ! -d "$home/data/mysql" ]]; then
        rm -rf "$home/data"
        # Run as the server's account: no --user, so no chown of the folders
        # (the script's own chown does not quote them). Its root and the
        # invoking account log in by the socket alone.
        if ! privatedb__as_server env TMPDIR="$home/tmp" "$install_db" --no-defaults \
            --datadir="$home/data" --auth-root-authentication-method=socket \
            --auth-root-socket-user="$(id -un)" --skip-test-db >"$home/install.log" 2>&1; then
            cat "$home/install.log" >&2
            privatedb__fail "mariadb-install-db failed (log above)"
            return 1
        fi
    fi

    local run_as=()
    if ((EUID == 0)); then
        run_as=(setpriv --reuid="$PRIVATEDB_SERVER_ACCOUNT"
            --regid="$(id -g "$PRIVATEDB_SERVER_ACCOUNT")" --init-groups --)
    fi
    local attempt chosen started=0 server
    for ((attempt = 0; attempt < 5; attempt++)); do
        chosen=${port:-$(privatedb__free_port)} || return 1
        rm -f "$dir/mysqld.pid" "$socket"
        : >"$home/server.log"
        if ((EUID == 0)); then
            chown "$PRIVATEDB_SERVER_ACCOUNT" "$home/server.log"
        fi
        (
            # The server keeps none of the caller's descriptors: a lock the
            # caller holds must end with the caller.
            exec </dev/null >/dev/null 2>&1
            for descriptor in /proc/self/fd/*; do
                descriptor=${descriptor##*/}
                if ((descriptor > 2)); then
                    exec {descriptor}>&-
                fi
            done
            cd /
            exec "${run_as[@]}" "$mariadbd" --no-defaults --datadir="$home/data" --tmpdir="$home/tmp" \
                --bind-address=127.0.0.1 --port="$chosen" --socket="$socket" \
                --pid-file="$home/mysqld.pid" --log-error="$home/server.log" \
                --skip-name-resolve --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
                --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 --innodb-doublewrite=0 --innodb-flush-method=nosync \
                --max-connections=300 "${binlog[@]}"
        ) &
        server=$!
        # Written at once, so that an interrupted start can still be stopped.
        echo "$server" >"$dir/mysqld.pid"
        local i
        for ((i = 0; i < 300; i++)); do
            if ! kill -0 "$server" 2>/dev/null; then
                break
            fi
            if privatedb__sql "$dir" <<<"SELECT 1" >/dev/null 2>&1; then
                started=1
                break
            fi
            sleep 0.1
        done
        if ((started)); then
            break
        fi
        kill -KILL "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
        rm -f "$dir/mysqld.pid"
        if grep -q -i "address already in use" "$home/server.log" && [[ -z "$port" ]]; then
            continue  # someone took the port meanwhile: another one
        fi
        tail -n 30 "$home/server.log" >&2
        privatedb__fail "the server did not start (log above: $home/server.log)"
        return 1
    done
    if ((!started)); then
        privatedb__fail "the server did not start after $attempt attempts"
        return 1
    fi

    local password literal
    password=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
    password=${password:0:24}
    literal=$(privatedb__literal "$password")
    # By standard input: a password on a command line is visible to every
    # local user.
    if ! privatedb__sql "$dir" <<EOF
CREATE USER IF NOT EXISTS 'harvoln'@'127.0.0.1' IDENTIFIED BY $literal;
ALTER USER 'harvoln'@'127.0.0.1' IDENTIFIED BY $literal;
GRANT ALL PRIVILEGES ON *.* TO 'harvoln'@'127.0.0.1' WITH GRANT OPTION;
FLUSH PRIVILEGES;
EOF
    then
        privatedb_stop "$dir"
        privatedb__fail "could not create the test user"
        return 1
    fi
    (
        umask 077
        cat >"$dir/env" <<EOF
export HARVOLN_TEST_HOST=127.0.0.1
export HARVOLN_TEST_PORT=$chosen
export HARVOLN_TEST_USER=harvoln
export HARVOLN_TEST_PASSWORD=$password
EOF
    )
    echo "privatedb: MariaDB ready on 127.0.0.1:$chosen as $(privatedb__account) (data in $home/data, pid $server)" >&2
}

# Run as a command.
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    set -euo pipefail
    command=${1:-}
    shift || true
    case $command in
        start)
            # Interrupted while starting: the half-started server goes too.
            starting=${1:-}
            trap 'privatedb_stop "$starting"; exit 130' INT
            trap 'privatedb_stop "$starting"; exit 143' TERM
            privatedb_start "$@"
            trap - INT TERM
            ;;
        stop) privatedb_stop "$@" ;;
        env) privatedb_env "$@" ;;
        status) privatedb_status "$@" ;;
        *)
            echo "usage: $0 start DIR [--fresh] [--port PORT] [--binlog] | stop DIR | env DIR | status DIR" >&2
            exit 2
            ;;
    esac
fi
