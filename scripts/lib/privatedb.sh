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
# DIR holds everything: data/ (the data directory), server.log, mysqld.pid,
# the socket (or a link to it in /tmp when DIR's path is too long for a
# socket) and env (the connection variables, mode 600). --fresh deletes DIR
# first (tests); without it an existing data directory is kept (demo). Each
# start picks a free port unless --port is given, and sets a new random
# password. --binlog writes a binary log in statement format, as a server
# feeding statement-based replicas does, so that tests see which statements
# the server calls unsafe to replay.
#
# The variables (printed by env, also in DIR/env):
#   HARVOLN_TEST_HOST=127.0.0.1 HARVOLN_TEST_PORT HARVOLN_TEST_USER=harvoln
#   HARVOLN_TEST_PASSWORD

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

privatedb__socket() {
    local dir=$1
    if [[ -f "$dir/socket-path" ]]; then
        cat "$dir/socket-path"
    else
        echo "$dir/mysqld.sock"
    fi
}

# Runs the mariadb client as root over the socket.
privatedb__sql() {
    local dir=$1
    shift
    "$(privatedb__bin mariadb)" --no-defaults --protocol=socket --socket="$(privatedb__socket "$dir")" \
        -uroot "$@"
}

privatedb_status() {
    local dir=${1:?usage: privatedb_status DIR}
    local pid
    [[ -f "$dir/mysqld.pid" ]] || return 1
    pid=$(cat "$dir/mysqld.pid" 2>/dev/null) || return 1
    [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null
}

privatedb_env() {
    local dir=${1:?usage: privatedb_env DIR}
    [[ -f "$dir/env" ]] || privatedb__fail "no server environment in $dir (start it first)" || return 1
    cat "$dir/env"
}

privatedb_stop() {
    local dir=${1:?usage: privatedb_stop DIR}
    local pid i
    privatedb_status "$dir" || return 0
    pid=$(cat "$dir/mysqld.pid")
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 300; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "privatedb: server $pid did not stop in 30 s, killing it" >&2
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/mysqld.pid"
    local socket
    socket=$(privatedb__socket "$dir")
    if [[ -f "$dir/socket-path" ]]; then
        rm -rf "$(dirname "$socket")"
        rm -f "$dir/socket-path"
    fi
    return 0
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

    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if privatedb_status "$dir"; then
        privatedb_stop "$dir"
    fi
    if ((fresh)); then
        rm -rf "$dir"
        mkdir -p "$dir"
    fi
    local user
    user=$(id -un)

    if [[ ! -d "$dir/data/mysql" ]]; then
        rm -rf "$dir/data"
        if ! "$install_db" --no-defaults --datadir="$dir/data" --user="$user" \
            --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1; then
            cat "$dir/install.log" >&2
            privatedb__fail "mariadb-install-db failed (log above)"
            return 1
        fi
    fi

    # A socket path must stay under 108 bytes.
    local socket="$dir/mysqld.sock"
    rm -f "$dir/socket-path"
    if ((${#socket} > 100)); then
        socket="$(mktemp -d /tmp/harvoln-db.XXXXXX)/mysqld.sock"
        echo "$socket" >"$dir/socket-path"
    fi

    local attempt chosen started=0
    for ((attempt = 0; attempt < 5; attempt++)); do
        chosen=${port:-$(privatedb__free_port)} || return 1
        rm -f "$dir/mysqld.pid" "$socket"
        : >"$dir/server.log"
        "$mariadbd" --no-defaults --datadir="$dir/data" --user="$user" \
            --bind-address=127.0.0.1 --port="$chosen" --socket="$socket" \
            --pid-file="$dir/mysqld.pid" --log-error="$dir/server.log" \
            --skip-name-resolve --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
            --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 --innodb-doublewrite=0 --innodb-flush-method=nosync \
            --max-connections=300 "${binlog[@]}" </dev/null >/dev/null 2>&1 &
        local server=$!
        local i
        for ((i = 0; i < 300; i++)); do
            if ! kill -0 "$server" 2>/dev/null; then
                break
            fi
            if privatedb__sql "$dir" -e "SELECT 1" >/dev/null 2>&1; then
                started=1
                break
            fi
            sleep 0.1
        done
        if ((started)); then
            echo "$server" >"$dir/mysqld.pid"
            break
        fi
        kill -KILL "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
        if grep -q -i "address already in use" "$dir/server.log" && [[ -z "$port" ]]; then
            continue  # someone took the port meanwhile: another one
        fi
        tail -n 30 "$dir/server.log" >&2
        privatedb__fail "the server did not start (log above: $dir/server.log)"
        return 1
    done
    if ((!started)); then
        privatedb__fail "the server did not start after $attempt attempts"
        return 1
    fi

    local password
    password=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
    password=${password:0:24}
    if ! privatedb__sql "$dir" -e "
        DELETE FROM mysql.global_priv WHERE User='' OR (User='root' AND Host<>'localhost');
        FLUSH PRIVILEGES;
        CREATE USER IF NOT EXISTS 'harvoln'@'127.0.0.1' IDENTIFIED BY '$password';
        ALTER USER 'harvoln'@'127.0.0.1' IDENTIFIED BY '$password';
        GRANT ALL PRIVILEGES ON *.* TO 'harvoln'@'127.0.0.1' WITH GRANT OPTION;
        FLUSH PRIVILEGES;"; then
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
    echo "privatedb: MariaDB ready on 127.0.0.1:$chosen (data in $dir/data, pid $(cat "$dir/mysqld.pid"))" >&2
}

# Run as a command.
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    set -euo pipefail
    command=${1:-}
    shift || true
    case $command in
        start) privatedb_start "$@" ;;
        stop) privatedb_stop "$@" ;;
        env) privatedb_env "$@" ;;
        status) privatedb_status "$@" ;;
        *)
            echo "usage: $0 start DIR [--fresh] [--port PORT] [--binlog] | stop DIR | env DIR | status DIR" >&2
            exit 2
            ;;
    esac
fi
