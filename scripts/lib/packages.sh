#!/usr/bin/env bash
# Debian packages the project needs, and their installation (sourced by
# scripts/test, scripts/demo and scripts/bench).
#
# harvoln_install_packages PACKAGE...
#   installs those of the packages that are missing: dpkg-query decides,
#   apt-get update and apt-get install -y run only when something is missing,
#   through sudo when not root. A second run installs nothing.

# Build and test: compiler, CMake, Qt 6 (Core, Gui, Widgets, Test), MariaDB
# Connector/C, the MariaDB server for the private test server, GoogleTest;
# Qt's Polish translations (context menus, standard buttons);
# Xvfb and xauth for the demo's real window and screenshot.
HARVOLN_TEST_PACKAGES=(
    build-essential
    cmake
    pkg-config
    qt6-base-dev
    qt6-translations-l10n
    libmariadb-dev
    mariadb-server
    mariadb-client
    libgtest-dev
    googletest
    xvfb
    xauth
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
    echo "== packages: installing ${missing[*]}"
    local sudo=()
    if (($(id -u) != 0)); then
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}
