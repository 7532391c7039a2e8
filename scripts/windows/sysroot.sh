#!/usr/bin/env bash
# Builds the Windows x64 libraries that Debian's JUCE leaves to the system, plus GoogleTest for the
# test programs, into a sysroot outside the repository, and prints the sysroot's path.
#
#   libpng, libjpeg-turbo, KISS FFT, libogg, libvorbis, FLAC   Debian's source packages (apt-get source)
#   GoogleTest                                                 Debian's googletest package (/usr/src)
#   zlib                                                       not built: libz-mingw-w64-dev
#
# Everything is built once, static, with the toolchain the plug-in uses. The sysroot is reused for
# as long as its key holds: this script, the toolchain file, the cross compiler's version and the
# source versions the package lists offer. Otherwise it is built again beside the old one and
# swapped in when complete, so an interrupted build never leaves a half sysroot behind.
#
# ZENVAR_CACHE_DIR chooses the cache folder (default ~/.cache/zenvar). The first run adds Debian's
# source package lists next to the binary ones (scripts/windows/debian-source-lists.sh, root or sudo).
set -euo pipefail

repository=$(cd "$(dirname "$0")/../.." && pwd)
toolchain="$repository/cmake/toolchains/x86_64-w64-mingw32.cmake"
cache_dir=${ZENVAR_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zenvar}
work_dir="$cache_dir/windows-x64"
sysroot="$work_dir/sysroot"
source "$repository/scripts/shared.sh" # jobs

# Debian's source packages to build, in dependency order (FLAC's Ogg support needs libogg).
source_packages=(libpng1.6 libjpeg-turbo kissfft libogg libvorbis flac)

log() { echo "[windows sysroot] $*" >&2; }

timed() {
    local start=$SECONDS
    "$@"
    log "$1: $((SECONDS - start)) s"
}

#==============================================================================
# The versions of a source package the lists offer, newest first.
source_versions() {
    apt-cache showsrc --only-source "$1" | sed -n 's/^Version: //p' | sort_debian_versions
}

sort_debian_versions() {
    local versions=()
    readarray -t versions

    # Insertion sort with dpkg's comparison, newest first (a handful of versions at most).
    local sorted=()
    for version in "${versions[@]}"; do
        [ -n "$version" ] || continue
        local placed=() inserted=0
        for other in "${sorted[@]}"; do
            if [ $inserted -eq 0 ] && dpkg --compare-versions "$version" gt "$other"; then
                placed+=("$version")
                inserted=1
            fi
            placed+=("$other")
        done
        [ $inserted -eq 1 ] || placed+=("$version")
        sorted=("${placed[@]}")
    done

    printf '%s\n' "${sorted[@]}"
}

#==============================================================================
# The key: what the sysroot is built from.
compute_key() {
    {
        sha256sum "$repository/scripts/windows/sysroot.sh" "$toolchain" | cut -d" " -f1
        x86_64-w64-mingw32-g++-posix --version | head -n 1
        dpkg-query -W -f='${Package} ${Version}\n' googletest libz-mingw-w64-dev
        for package in "${source_packages[@]}"; do
            echo "$package $(source_versions "$package" | tr '\n' ' ')"
        done
    } | sha256sum | cut -d' ' -f1
}

#==============================================================================
# Fetching and building.

# Unpacks the newest version of a source package the mirror can deliver into $sources_dir/<package>
# and prints the folder.
fetch_source() {
    local package=$1 destination="$sources_dir/$1"
    local apt_options=(-qq)
    [ "$(id -u)" -ne 0 ] || apt_options+=(-o APT::Sandbox::User=root) # root's cache folder is closed to _apt

    while read -r version; do
        rm -rf "$destination"
        mkdir -p "$destination"

        if (cd "$destination" && apt-get source "${apt_options[@]}" "$package=$version" >fetch.log 2>&1); then
            log "$package $version"
            find "$destination" -mindepth 1 -maxdepth 1 -type d
            return
        fi
    done < <(source_versions "$package")

    echo "No version of the source package $package could be fetched:" >&2
    cat "$destination/fetch.log" >&2
    exit 1
}

# Configures, builds and installs one CMake project into the new sysroot.
build_cmake_project() {
    local name=$1 source=$2
    shift 2
    local build="$builds_dir/$name"

    # A rebuild (a new key) takes what the compiler cache still holds from the last one.
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi

    cd "$builds_dir" # relative paths given on the command line resolve here, never in the repository
    cmake -S "$source" -B "$build" -G Ninja --toolchain "$toolchain" "${launcher[@]}" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$new_sysroot" \
        -DZENVAR_WINDOWS_SYSROOT="$new_sysroot" \
        -DBUILD_SHARED_LIBS=OFF \
        "$@" >"$build.configure.log" 2>&1 || { cat "$build.configure.log" >&2; exit 1; }
    cmake --build "$build" -j "$jobs" >"$build.build.log" 2>&1 || { tail -n 60 "$build.build.log" >&2; exit 1; }
    cmake --install "$build" >"$build.install.log" 2>&1 || { cat "$build.install.log" >&2; exit 1; }
}

build_libpng() {
    local source
    source=$(fetch_source libpng1.6)
    build_cmake_project libpng "$source" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

build_libjpeg() {
    local source
    source=$(fetch_source libjpeg-turbo)
    build_cmake_project libjpeg "$source" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF

    # JUCE defines JPEG_INTERNALS before it includes jpeglib.h, which then includes jpegint.h: a
    # header the library's own installation leaves out (Debian's -dev package adds it).
    cp "$source/jpegint.h" "$new_sysroot/include/"

    # The Windows jconfig.h leaves `boolean` to rpcndr.h when that came first, as it does in JUCE,
    # so the typedef never lands in the namespace JUCE includes jpeglib.h into. Declared always, it
    # names the same type as rpcndr.h's.
    local jconfig="$new_sysroot/include/jconfig.h"
    grep -q '^#ifndef __RPCNDR_H__' "$jconfig" || { echo "$jconfig has no rpcndr.h guard to lift" >&2; exit 1; }
    sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* boolean declared always, also where rpcndr.h declared it (JUCE) */|' "$jconfig"
}

build_kissfft() {
    # Not a Unix target, so KISS FFT's CMake file skips GNUInstallDirs and would install into the
    # root of the file system: the folders are given here.
    local source
    source=$(fetch_source kissfft)
    build_cmake_project kissfft "$source" \
        -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=ON -DKISSFFT_TEST=OFF -DKISSFFT_TOOLS=OFF \
        -DKISSFFT_PKGCONFIG=OFF -DKISSFFT_OPENMP=OFF \
        -DCMAKE_INSTALL_INCLUDEDIR:STRING=include -DCMAKE_INSTALL_LIBDIR:STRING=lib \
        -DCMAKE_INSTALL_BINDIR:STRING=bin -DKISSFFT_INSTALL_CMAKE:STRING=lib/cmake/kissfft
}

build_libogg() {
    local source
    source=$(fetch_source libogg)
    build_cmake_project libogg "$source" -DINSTALL_DOCS=OFF
}

build_libvorbis() {
    local source
    source=$(fetch_source libvorbis)
    build_cmake_project libvorbis "$source"
}

build_flac() {
    # The stack protector and fortified sources would pull in MinGW's libssp.
    local source
    source=$(fetch_source flac)
    build_cmake_project flac "$source" \
        -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
        -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON \
        -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
}

build_googletest() {
    build_cmake_project googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

#==============================================================================
bash "$repository/scripts/windows/debian-source-lists.sh"
key=$(compute_key)

if [ -f "$sysroot/zenvar-sysroot.key" ] && [ "$(cat "$sysroot/zenvar-sysroot.key")" = "$key" ]; then
    log "reusing $sysroot"
    echo "$sysroot"
    exit 0
fi

log "building into $sysroot (once; later runs reuse it)"
start=$SECONDS
new_sysroot="$work_dir/sysroot.new"
sources_dir="$work_dir/sources"
builds_dir="$work_dir/builds"
rm -rf "$new_sysroot" "$sources_dir" "$builds_dir"
mkdir -p "$new_sysroot" "$sources_dir" "$builds_dir"

timed build_libpng
timed build_libjpeg
timed build_kissfft
timed build_libogg
timed build_libvorbis
timed build_flac
timed build_googletest

echo "$key" >"$new_sysroot/zenvar-sysroot.key"
rm -rf "$sysroot" "$sources_dir" "$builds_dir"
mv "$new_sysroot" "$sysroot"
# The libraries' pkg-config files name the folder they were installed into.
sed -i "s|$new_sysroot|$sysroot|g" "$sysroot"/lib/pkgconfig/*.pc
log "built in $((SECONDS - start)) s"
echo "$sysroot"
