#!/usr/bin/env bash
# The build folder and the locks of scripts/test, scripts/demo and
# scripts/bench (sourced by them).
#
# harvoln_check_build_dir ROOT BUILD
#   fails, saying why, when BUILD was configured from another clone's sources
#   (building it would build and test that clone, not this one).
# harvoln_build ROOT BUILD [cmake --build arguments...]
#   configures BUILD when it has no build system yet (also after a configure
#   that was interrupted) or when its cache lacks one of the options in the
#   array HARVOLN_CMAKE_OPTIONS (-DNAME=VALUE, e.g. -DHARVOLN_SANITIZE=ON),
#   and builds; one build at a time per build folder.
# harvoln_lock FILE WHAT
#   holds FILE locked for the rest of the calling script; fails, naming the
#   holder, when another run holds it.
# harvoln_shellcheck ROOT
#   runs ShellCheck on every script under scripts/, .ci/ and tests/scripts/,
#   and on the bash completion in packaging/.
# harvoln_format_check ROOT
#   fails when a C++ file is not as clang-format (.clang-format) writes it.

harvoln_check_build_dir() {
    local root=$1 build=$2 home
    [[ -f "$build/CMakeCache.txt" ]] || return 0
    home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
    [[ -n "$home" ]] || return 0
    if [[ "$(cd "$home" 2>/dev/null && pwd -P)" != "$(cd "$root" && pwd -P)" ]]; then
        echo "build folder $build was configured for the sources in $home," >&2
        echo "not for this clone ($root). Use another folder (HARVOLN_BUILD_DIR) or delete that one." >&2
        return 1
    fi
}

# Opens FILE on a new descriptor and locks it; with WAIT=1 waits for the
# holder, else fails at once. The descriptor is left in HARVOLN__DESCRIPTOR
# (not printed: a command substitution's subshell would take the lock along).
harvoln__take_lock() {
    local file=$1 wait=$2 what=$3 descriptor holder
    mkdir -p "$(dirname "$file")"
    exec {descriptor}>>"$file"
    if ! flock -n "$descriptor"; then
        holder=$(cat "$file" 2>/dev/null || true)
        if ((!wait)); then
            exec {descriptor}>&-
            echo "another $what is running (process ${holder:-unknown}; it holds $file)." >&2
            echo "Wait for it to end, or stop it, and run this again." >&2
            return 1
        fi
        echo "== waiting for another $what (process ${holder:-unknown}; it holds $file)" >&2
        flock "$descriptor"
    fi
    # The holder's process id, for whoever finds the lock taken.
    echo "$$" >"$file"
    HARVOLN__DESCRIPTOR=$descriptor
}

harvoln_lock() {
    harvoln__take_lock "$1" 0 "$2" || return 1
    HARVOLN_LOCKS+=("$HARVOLN__DESCRIPTOR")
}

# True when BUILD has no build system yet: never configured, or a configure
# that was interrupted (a cache, but no Makefile or build.ninja); or when its
# cache does not hold one of the given -DNAME=VALUE options.
harvoln_needs_configure() {
    local build=$1 option name value
    shift
    [[ ! -f "$build/CMakeCache.txt" ]] && return 0
    [[ ! -f "$build/Makefile" && ! -f "$build/build.ninja" ]] && return 0
    for option in "$@"; do
        option=${option#-D}
        name=${option%%=*}
        value=${option#*=}
        grep -q -x -F -e "$name:BOOL=$value" -e "$name:STRING=$value" -e "$name:UNINITIALIZED=$value" \
            "$build/CMakeCache.txt" || return 0
    done
    return 1
}

harvoln_build() {
    local root=$1 build=$2 descriptor
    shift 2
    harvoln_check_build_dir "$root" "$build" || return 1
    harvoln__take_lock "$build/build.lock" 1 "build in $build" || return 1
    descriptor=$HARVOLN__DESCRIPTOR
    local status=0
    local -a cmake_options=("${HARVOLN_CMAKE_OPTIONS[@]}")
    if harvoln_needs_configure "$build" "${cmake_options[@]}"; then
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_options[@]}" || status=$?
    fi
    if ((status == 0)); then
        cmake --build "$build" -j"$(nproc)" "$@" || status=$?
    fi
    exec {descriptor}>&-
    return "$status"
}

harvoln_shellcheck() {
    local root=$1 file
    local -a scripts=()
    while IFS= read -r -d '' file; do
        # Shell scripts by their first line, whatever their names.
        if [[ "$file" == *.sh || "$file" == *.bash ]] || head -n 1 "$file" | grep -q -E '^#!.*\b(ba)?sh\b'; then
            scripts+=("$file")
        fi
    done < <(find "$root/scripts" "$root/.ci" "$root/tests/scripts" -type f -print0 2>/dev/null | sort -z
        find "$root/packaging" -type f -name '*.bash' -print0 | sort -z)
    echo "== shellcheck (${#scripts[@]} scripts)"
    shellcheck --external-sources --source-path=SCRIPTDIR "${scripts[@]}"
}

harvoln_format_check() {
    local root=$1
    local -a files=()
    mapfile -d '' files < <(cd "$root" && find src billing bench tools headless tests \
        -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
    echo "== clang-format (${#files[@]} files)"
    (cd "$root" && clang-format --dry-run --Werror "${files[@]}")
}
