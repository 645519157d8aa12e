#!/usr/bin/env bash
# The Windows build's dependencies, cross-built once with MinGW-w64 from
# Debian's own sources into a cache outside the clone (sourced by
# scripts/windows).
#
# The cache (HARVOLN_WINDOWS_CACHE, default ${XDG_CACHE_HOME:-~/.cache}/harvoln/windows)
# holds, each in a folder named for its source version:
#   apt/             a private apt configuration that reads the machine's own
#                    Debian lists as deb-src (the system's lists stay as
#                    they are)
#   src/             the unpacked sources
#   qtbase-VERSION/  Qt's Core, Gui, Widgets, Test, the Windows platform
#                    plugin and the Windows styles
#   mariadb-VERSION/ MariaDB Connector/C, TLS through the static OpenSSL below
#   openssl-VERSION/ OpenSSL's libraries, static (TLS, the server's RSA key at
#                    login)
#   googletest-VERSION/
# A folder counts only once its build has finished (a .done file in it), so
# an interrupted build starts again and a finished one is never rebuilt.
#
# harvoln_windeps_prepare      sets HARVOLN_WINDOWS_CACHE and the private apt
# harvoln_windeps_build_all    builds what is missing; sets HARVOLN_WIN_PREFIXES
#                              (the install folders, ;-separated for CMake)
# harvoln_windeps_ready        true when every dependency is built already, so
#                              that scripts/windows downloads and builds none
#                              of them (no network, no apt; .ci/run asks)

HARVOLN_MINGW=x86_64-w64-mingw32
# Debian's source package and the dependency's name, in build order (OpenSSL
# before the client library, which links it).
HARVOLN__WINDEPS=(qt6-base:qtbase openssl:openssl mariadb:mariadb googletest:googletest)

harvoln__windows_cache() {
    echo "${HARVOLN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/harvoln/windows}"
}

# The source of PACKAGE already unpacked in the cache, if any.
harvoln__unpacked_source() {
    local package=$1 folder
    for folder in "$(harvoln__windows_cache)/src/$package"-*; do
        if [[ -f "$folder/.unpacked" ]]; then
            echo "$folder"
            return 0
        fi
    done
    return 1
}

# True when dependency NAME-VERSION's build has finished.
harvoln__built() {
    [[ -f "$(harvoln__windows_cache)/$1-$2/.done" ]]
}

harvoln_windeps_ready() {
    local package source version
    for package in "${HARVOLN__WINDEPS[@]}"; do
        source=$(harvoln__unpacked_source "${package%%:*}") || return 1
        version=$(basename "$source")
        version=${version#"${package%%:*}"-}
        harvoln__built "${package#*:}" "$version" || return 1
    done
}

harvoln_windeps_prepare() {
    HARVOLN_WINDOWS_CACHE=$(harvoln__windows_cache)
    mkdir -p "$HARVOLN_WINDOWS_CACHE"/{apt/lists/partial,apt/cache/archives/partial,apt/sources.list.d,src}
    local apt=$HARVOLN_WINDOWS_CACHE/apt file
    # The machine's own Debian sources, as source entries: deb822 files get
    # their Types changed, one-line lists their deb turned into deb-src.
    rm -f "$apt"/sources.list.d/*
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f "$file" ]] || continue
        sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt/sources.list.d/$(basename "$file")"
    done
    : >"$apt/sources.list"
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f "$file" ]] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$apt/sources.list"
    done
    cat >"$apt/apt.conf" <<CONF
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
CONF
    # Lists older than a day are read again.
    if [[ -z "$(find "$apt/lists" -maxdepth 1 -name '*Sources*' -mtime -1 2>/dev/null)" ]]; then
        echo "== windows: reading Debian's source lists"
        APT_CONFIG=$apt/apt.conf apt-get update -o APT::Sandbox::User=root >/dev/null
    fi
}

# The source versions Debian lists for PACKAGE, newest first.
harvoln__source_versions() {
    APT_CONFIG=$HARVOLN_WINDOWS_CACHE/apt/apt.conf apt-cache showsrc "$1" |
        sed -n 's/^Version: //p' | sort -Vru
}

# Unpacks PACKAGE's source once into src/PACKAGE-VERSION (the version without
# its epoch) and prints that folder. The newest version that downloads wins:
# a mirror may list a security update whose files it does not carry.
harvoln__source() {
    local package=$1 version folder unpacked
    local apt=(env APT_CONFIG="$HARVOLN_WINDOWS_CACHE/apt/apt.conf" apt-get -q -o APT::Sandbox::User=root)
    harvoln__unpacked_source "$package" && return 0
    while read -r version; do
        folder=$HARVOLN_WINDOWS_CACHE/src/$package-${version#*:}
        rm -rf "$folder" "$folder.tmp"
        mkdir -p "$folder.tmp"
        echo "== windows: fetching the source of $package $version" >&2
        if (cd "$folder.tmp" && "${apt[@]}" source "$package=$version" >/dev/null 2>"$folder.tmp.log"); then
            unpacked=$(find "$folder.tmp" -mindepth 1 -maxdepth 1 -type d | head -1)
            mv "$unpacked" "$folder"
            rm -rf "$folder.tmp" "$folder.tmp.log"
            touch "$folder/.unpacked"
            echo "$folder"
            return 0
        fi
        echo "   not available: $(grep -m1 '^E:' "$folder.tmp.log" || true)" >&2
        rm -rf "$folder.tmp" "$folder.tmp.log"
    done < <(harvoln__source_versions "$package")
    echo "no source of $package could be downloaded" >&2
    return 1
}

# Builds one dependency once: NAME-VERSION under the cache, from SOURCE, by
# the function BUILDER (called with the source folder, a scratch build folder
# and the install folder). Prints the install folder.
harvoln__dependency() {
    local name=$1 version=$2 source=$3 builder=$4
    local prefix=$HARVOLN_WINDOWS_CACHE/$name-$version
    local scratch=$HARVOLN_WINDOWS_CACHE/build/$name-$version
    if ! harvoln__built "$name" "$version"; then
        echo "== windows: building $name $version for Windows (once; kept in $prefix)" >&2
        local started=$SECONDS
        rm -rf "$prefix" "$scratch"
        mkdir -p "$scratch"
        "$builder" "$source" "$scratch" "$prefix" >"$scratch.log" 2>&1 || {
            echo "building $name failed; the end of its log ($scratch.log):" >&2
            tail -n 40 "$scratch.log" >&2
            return 1
        }
        rm -rf "$scratch"
        touch "$prefix/.done"
        echo "   $name built in $((SECONDS - started)) s" >&2
    fi
    echo "$prefix"
}

harvoln__cmake_windows() {
    cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$HARVOLN_WINDOWS_TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release "$@"
}

# Qt's base: Core, Gui, Widgets and Test, the Windows platform plugin and the
# Windows styles, with its own zlib, PCRE2, libpng, FreeType and HarfBuzz;
# no SQL, network, OpenGL, D-Bus or printing. Its tools (moc, rcc, uic) are
# the host's, of the same version (QT_HOST_PATH).
harvoln__build_qtbase() {
    local source=$1 scratch=$2 prefix=$3
    harvoln__qtbase_without_wintab "$source"
    harvoln__qtbase_directwrite_needs_direct2d "$source"
    harvoln__cmake_windows -S "$source" -B "$scratch" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dbus=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF \
        -DFEATURE_icu=OFF -DFEATURE_direct2d=OFF -DFEATURE_jpeg=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_testlib=ON -DFEATURE_gui=ON -DFEATURE_widgets=ON &&
        cmake --build "$scratch" --parallel "$(nproc)" &&
        cmake --install "$scratch"
}

# Debian's source leaves out the Wintab header (its licence forbids changes),
# which the Windows platform plugin's support for old tablet drivers needs.
# That support goes; pens and tablets still reach the program through
# Windows Ink (pointer messages), which Qt uses first anyway.
harvoln__qtbase_without_wintab() {
    local plugin=$1/src/plugins/platforms/windows
    [[ -f "$1/src/3rdparty/wintab/wintab.h" ]] && return 0
    sed -i 's/CONDITION QT_FEATURE_tabletevent$/CONDITION FALSE # no Wintab header/' "$plugin/CMakeLists.txt"
    sed -i 's/#if QT_CONFIG(tabletevent)/#if 0 \/\/ no Wintab header/' "$plugin/qwindowscontext.cpp"
    sed -i '/^#if QT_CONFIG(tabletevent)$/{N;s/^#if QT_CONFIG(tabletevent)\n#  include "qwindowstabletsupport.h"/#if 0 \/\/ no Wintab header\n#  include "qwindowstabletsupport.h"/}' \
        "$plugin/qwindowspointerhandler.cpp"
}

# Qt 6.4's Gui builds its DirectWrite font database only with Direct2D, but
# the platform plugin offers it (on request, fontengine=directwrite) with
# DirectWrite 3 alone; without Direct2D the plugin would not link. The
# default GDI font database is the one the program uses.
harvoln__qtbase_directwrite_needs_direct2d() {
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
        "$1/src/plugins/platforms/windows/qwindowsintegration.cpp"
}

# MariaDB Connector/C with the login plugins the program allows built in
# (native, ed25519; caching_sha2 and sha256 are the program's own) and none
# that sends the password readable. TLS through the same static OpenSSL as
# the program's RSA login, not Windows' Schannel: what the tests check under
# Wine is then what runs on Windows (Wine's Schannel crashes on the client's
# first query of a TLS session). OpenSSL's static libraries need Windows'
# sockets and certificate store; a check of the OpenSSL flavour runs under
# Wine.
harvoln__build_mariadb() {
    local source=$1/libmariadb scratch=$2 prefix=$3
    harvoln__cmake_windows -S "$source" -B "$scratch" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DWITH_UNIT_TESTS=OFF -DWITH_CURL=OFF -DWITH_EXTERNAL_ZLIB=OFF \
        -DWITH_SSL=OPENSSL -DOPENSSL_ROOT_DIR="$HARVOLN_WIN_OPENSSL" -DOPENSSL_USE_STATIC_LIBS=TRUE \
        -DHARVOLN_WINDOWS_PREFIXES="$HARVOLN_WIN_OPENSSL" -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
        -DCMAKE_C_STANDARD_LIBRARIES="-lws2_32 -lcrypt32 -luser32 -ladvapi32 -lkernel32" \
        -DCLIENT_PLUGIN_CLIENT_ED25519=STATIC -DCLIENT_PLUGIN_DIALOG=OFF \
        -DCLIENT_PLUGIN_CACHING_SHA2_PASSWORD=OFF -DCLIENT_PLUGIN_SHA256_PASSWORD=OFF \
        -DCLIENT_PLUGIN_AUTH_GSSAPI_CLIENT=OFF -DCLIENT_PLUGIN_MYSQL_OLD_PASSWORD=OFF \
        -DCLIENT_PLUGIN_MYSQL_CLEAR_PASSWORD=OFF -DCLIENT_PLUGIN_REMOTE_IO=OFF \
        -DCLIENT_PLUGIN_PVIO_SHMEM=STATIC -DCLIENT_PLUGIN_ZSTD=OFF &&
        cmake --build "$scratch" --parallel "$(nproc)" &&
        cmake --install "$scratch" &&
        harvoln__mariadb_pkgconfig "$prefix"
}

# Connector/C writes its pkg-config file on Linux only; the project finds
# the client library through one, as on Linux. MinGW's import library is
# liblibmariadb.dll.a.
harvoln__mariadb_pkgconfig() {
    local prefix=$1
    mkdir -p "$prefix/lib/pkgconfig"
    cat >"$prefix/lib/pkgconfig/libmariadb.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib/mariadb
includedir=\${prefix}/include/mariadb

Name: libmariadb
Description: MariaDB Connector/C, built for Windows
Version: 3.3
Libs: -L\${libdir} -llibmariadb
Cflags: -I\${includedir}
PC
}

# OpenSSL's libraries, static: the server's RSA key at login, and the tests'
# pretend server with its certificates.
harvoln__build_openssl() {
    local source=$1 scratch=$2 prefix=$3
    (cd "$scratch" &&
        "$source/Configure" mingw64 no-shared no-asm no-tests "--cross-compile-prefix=$HARVOLN_MINGW-" \
            "--prefix=$prefix" --libdir=lib &&
        make -j"$(nproc)" build_libs &&
        make install_dev)
}

harvoln__build_googletest() {
    local source=$1 scratch=$2 prefix=$3
    harvoln__cmake_windows -S "$source" -B "$scratch" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF &&
        cmake --build "$scratch" --parallel "$(nproc)" &&
        cmake --install "$scratch"
}

# shellcheck disable=SC2034  # the HARVOLN_WIN_* are for scripts/windows
harvoln_windeps_build_all() {
    local package name builder source version prefix
    HARVOLN_WIN_QT='' HARVOLN_WIN_MARIADB='' HARVOLN_WIN_OPENSSL='' HARVOLN_WIN_GTEST=''
    for package in "${HARVOLN__WINDEPS[@]}"; do
        name=${package#*:}
        source=$(harvoln__source "${package%%:*}") || return 1
        version=$(basename "$source")
        version=${version#"${package%%:*}"-}
        prefix=$(harvoln__dependency "$name" "$version" "$source" "harvoln__build_$name") || return 1
        case $name in
            qtbase) HARVOLN_WIN_QT=$prefix ;;
            mariadb) HARVOLN_WIN_MARIADB=$prefix ;;
            openssl) HARVOLN_WIN_OPENSSL=$prefix ;;
            googletest) HARVOLN_WIN_GTEST=$prefix ;;
        esac
    done
    HARVOLN_WIN_PREFIXES="$HARVOLN_WIN_QT;$HARVOLN_WIN_MARIADB;$HARVOLN_WIN_OPENSSL;$HARVOLN_WIN_GTEST"
}
