#!/usr/bin/env bash
# Debian packages the project needs, and their installation (sourced by
# scripts/test, scripts/demo and scripts/bench).
#
# harvoln_install_packages PACKAGE...
#   installs those of the packages that are missing: dpkg-query decides,
#   apt-get update and apt-get install -y run only when something is missing,
#   through sudo when not root (without sudo it says what to install and
#   how). A second run installs nothing. While another installer holds
#   dpkg's lock, apt-get waits for it (up to ten minutes) instead of failing.

# Build and test: compiler, CMake, Qt 6 (Core, Gui, Widgets, Test), MariaDB
# Connector/C and OpenSSL (the server's RSA key at login; test certificates),
# the MariaDB server for the private test server, GoogleTest;
# Qt's Polish translations (context menus, standard buttons);
# Xvfb and xauth for the demo's real window and screenshot; shellcheck and
# clang-format for the scripts and the sources (scripts/test checks both);
# util-linux (flock, setpriv) and passwd (useradd) for the locks
# and the private server's own account; file, dpkg-dev, lintian and man-db
# (man -l of the man pages) for the test that makes and checks the Debian
# package.
# shellcheck disable=SC2034  # used by the scripts that source this file
HARVOLN_TEST_PACKAGES=(
    build-essential
    cmake
    pkg-config
    qt6-base-dev
    qt6-translations-l10n
    libmariadb-dev
    libssl-dev
    mariadb-server
    mariadb-client
    libgtest-dev
    googletest
    xvfb
    xauth
    shellcheck
    clang-format
    util-linux
    passwd
    file
    dpkg-dev
    lintian
    man-db
)

harvoln_missing_packages() {
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            echo "$package"
        fi
    done
}

harvoln_install_packages() {
    local missing
    mapfile -t missing < <(harvoln_missing_packages "$@")
    if ((${#missing[@]} == 0)); then
        echo "== packages: all ${#} present"
        return 0
    fi
    local sudo=()
    if ((EUID != 0)); then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "== packages missing: ${missing[*]}" >&2
            echo "   This is not root and sudo is not installed. As root, run" >&2
            echo "     apt-get update && apt-get install -y ${missing[*]}" >&2
            echo "   (or install sudo and let this user use it), then run this again;" >&2
            echo "   HARVOLN_SKIP_INSTALL=1 skips this check." >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "== packages: installing ${missing[*]}"
    # Another installer (a second script, unattended upgrades) may hold
    # dpkg's lock: wait for it for up to ten minutes rather than fail at once.
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
    "${sudo[@]}" "${apt[@]}" update
    "${sudo[@]}" "${apt[@]}" install -y "${missing[@]}"
}
