#!/usr/bin/env bash
# Makes the release packages from the Linux build (build/), the Linux aarch64 cross-build
# (build-arm64/) and the Windows cross-build (build-windows/), building only what is missing or out
# of date, and writes them into dist/:
#
#   zenvar-<version>-linux-x86_64.tar.gz     the three plug-ins, zenvar-split, its manual page, an install text
#   zenvar_<version>_amd64.deb               the same for Debian 12 and its derivatives (checked with lintian)
#   zenvar-<version>-linux-aarch64.tar.gz    the same two for 64-bit ARM
#   zenvar_<version>_arm64.deb
#   zenvar-<version>-web.zip                 the listening page (scripts/build-web.sh), static files to serve
#   zenvar-<version>-windows-x64.zip         Zenvar.vst3 and zenvar-split.exe
#   zenvar-<version>-windows-x64-setup.exe   the Windows installer (NSIS, 64-bit)
#   SHA256SUMS
#
# Every package carries LICENSE, THIRD-PARTY-NOTICES.md and licences/ (packaging/licences.txt).
# The version is the one project() sets in CMakeLists.txt. Packaging the same commit from the same
# builds gives the same bytes: every time stamp is SOURCE_DATE_EPOCH (the commit's time unless
# set), files go in sorted order with neutral owners, and compressors write no names or times.
# Everything is made in a temporary folder inside dist/ and renamed into place at the end, so a
# failed run leaves no half-written package behind.
#
# ZENVAR_SKIP_WINDOWS=1 leaves out the Windows packages, ZENVAR_SKIP_ARM64=1 the aarch64 ones,
# ZENVAR_SKIP_WEB=1 the listening page,
# ZENVAR_SKIP_LINTIAN=1 the .debs' check (for a second packaging of what was checked once);
# ZENVAR_BUILD_DIR, ZENVAR_ARM64_BUILD_DIR, ZENVAR_WINDOWS_BUILD_DIR and ZENVAR_DIST_DIR move the folders.
set -euo pipefail
cd "$(dirname "$0")/.."

with_windows=1
[ "${ZENVAR_SKIP_WINDOWS:-0}" != 1 ] || with_windows=0
with_arm64=1
[ "${ZENVAR_SKIP_ARM64:-0}" != 1 ] || with_arm64=0
with_web=1
[ "${ZENVAR_SKIP_WEB:-0}" != 1 ] || with_web=0

dependency_groups=(packages)
[ $with_windows = 0 ] || dependency_groups+=(windows)
[ $with_arm64 = 0 ] || dependency_groups+=(arm64)
[ $with_web = 0 ] || dependency_groups+=(web)
bash scripts/install-dependencies.sh "${dependency_groups[@]}"

build_dir=${ZENVAR_BUILD_DIR:-build}
arm64_build_dir=${ZENVAR_ARM64_BUILD_DIR:-build-arm64}
windows_build_dir=${ZENVAR_WINDOWS_BUILD_DIR:-build-windows}
dist_dir=${ZENVAR_DIST_DIR:-dist}
jobs=${ZENVAR_JOBS:-$(nproc)}

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export TZ=UTC LC_ALL=C.UTF-8

log() { echo "[package] $*" >&2; }

#==============================================================================
# The builds: reused when they exist, configured as scripts/test.sh and scripts/build-windows.sh do
# when they do not. An existing build is not configured again, so the tests it was made with stay.

build_linux() {
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DZENVAR_BUILD_TESTS=ON -DZENVAR_BUILD_TOOLS=ON -DZENVAR_BUILD_BENCHMARKS=ON -DZENVAR_WERROR=ON
    fi
    cmake --build "$build_dir" -j "$jobs" --target Zenvar_VST3 Zenvar_LV2 Zenvar_CLAP zenvar-split
}

build_arm64() {
    if [ ! -f "$arm64_build_dir/CMakeCache.txt" ]; then
        ZENVAR_ARM64_BUILD_DIR="$arm64_build_dir" bash scripts/build-arm64.sh
    else
        cmake --build "$arm64_build_dir" -j "$jobs" --target Zenvar_VST3 Zenvar_LV2 Zenvar_CLAP zenvar-split
    fi
}

build_windows() {
    if [ ! -f "$windows_build_dir/CMakeCache.txt" ]; then
        ZENVAR_WINDOWS_BUILD_DIR="$windows_build_dir" bash scripts/build-windows.sh
    else
        cmake --build "$windows_build_dir" -j "$jobs" --target Zenvar_VST3 zenvar-split
    fi
}

# The version project() sets, as the build's configuration recorded it.
configured_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

#==============================================================================
# Helpers for reproducible trees.

# Neutral permissions (directories and programs 755, the rest 644) and every time stamp at
# SOURCE_DATE_EPOCH.
normalise_tree() {
    chmod -R u+rwX,go+rX,go-w "$1"
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

copy_licences() {
    local destination=$1 platform=$2
    mkdir -p "$destination/licences"
    local first name source

    while read -r first name source; do
        case "$first" in ''|'#'*) continue ;; esac
        if [ "$first" = windows ]; then
            [ "$platform" = windows ] || continue
        else
            source=$name
            name=$first
        fi
        [ -f "$source" ] || { log "licence text $source (packaging/licences.txt) is missing"; exit 1; }
        cp "$source" "$destination/licences/$name"
    done < packaging/licences.txt

    cp THIRD-PARTY-NOTICES.md "$destination/"
}

# A tar.gz of `folder` (inside `parent`), sorted, with neutral owners and fixed times.
make_tar_gz() {
    local parent=$1 folder=$2 output=$3
    tar -C "$parent" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
        --format=gnu -cf - "$folder" | gzip -9 -n > "$output"
}

# A zip of `folder` (inside `parent`), its entries in sorted order without extra attributes.
make_zip() {
    local parent=$1 folder=$2 output=$3
    (cd "$parent" && find "$folder" -print | sort | zip -q -X -9 -@ "$output")
}

# The text files for Windows readers: CRLF line ends.
to_crlf() { sed 's/\r*$/\r/' "$1" > "$2"; }

#==============================================================================
# Linux: the archive and the Debian package share one staged copy of the binaries.

# The plug-ins and zenvar-split of the build in `from` for `machine` (x86_64 or aarch64), stripped,
# in `stage`.
stage_linux_binaries() {
    local stage=$1 from=$2 machine=$3
    local products="$from/plugin/Zenvar_artefacts/Release"
    mkdir -p "$stage"
    cp -r "$products/VST3/Zenvar.vst3" "$products/LV2/Zenvar.lv2" "$products/CLAP/Zenvar.clap" "$stage/"
    cp "$from/tools/zenvar-split" "$stage/"
    local plugins=("$stage/Zenvar.vst3/Contents/$machine-linux/Zenvar.so" "$stage/Zenvar.lv2/"*.so "$stage/Zenvar.clap")
    local strip_tool=strip
    [ "$machine" = x86_64 ] || strip_tool=$machine-linux-gnu-strip
    "$strip_tool" --strip-unneeded --remove-section=.comment --remove-section=.note "${plugins[@]}" "$stage/zenvar-split"
    # Hosts load the plug-ins as libraries; they are not programs.
    chmod 644 "${plugins[@]}"
}

# zenvar-split's manual page, from the program's --help, in `stage` (the same text on every machine).
write_manual_page() {
    local stage=$1
    # help2man takes its date from SOURCE_DATE_EPOCH; the version comes from the build.
    help2man --no-info --no-discard-stderr --version-string="$version" --section=1 --source=Vantorell \
        --name="split audio files into their four bands with the Zenvar engine" \
        --output="$stage/zenvar-split.1" "$stage/zenvar-split"
}

package_linux_archive() {
    local binaries=$1 work=$2 machine=$3
    local name="zenvar-$version-linux-$machine"
    local folder="$work/linux-archive/$name"
    mkdir -p "$folder"
    cp -r "$binaries/." "$folder/"
    cp LICENSE "$folder/LICENSE"
    sed -e "s/@VERSION@/$version/g" -e "s/@MACHINE@/$machine/g" packaging/INSTALL-linux.txt > "$folder/INSTALL.txt"
    copy_licences "$folder" linux
    normalise_tree "$folder"
    make_tar_gz "$work/linux-archive" "$name" "$work/$name.tar.gz"
    echo "$name.tar.gz"
}

# Debian's copyright file: the stanzas in packaging/debian/copyright-header, then the licences
# they name whose texts Debian does not keep in /usr/share/common-licenses.
write_debian_copyright() {
    local output=$1
    local juce_copyright=/usr/share/doc/juce-modules-source/copyright
    {
        cat packaging/debian/copyright-header
        for licence in BSD-3-clause ISC; do
            echo
            awk -v name="$licence" 'BEGIN { RS = ""; ORS = "\n" } $0 ~ "^License: " name "\n" { print; exit }' "$juce_copyright"
        done
        echo
        echo "License: Expat"
        sed -n '/^Permission/,$p' third_party/clap/LICENSE | format_debian_licence_text
        echo
        echo "License: OFL-1.1"
        sed -n '/^SIL OPEN FONT LICENSE/,$p' resources/Manrope-OFL.txt | format_debian_licence_text
    } > "$output"
}

# Continuation lines of a copyright-format field: indented, empty lines as " .".
format_debian_licence_text() {
    sed -e 's/[[:space:]]*$//' -e 's/^$/./' -e 's/^/ /'
}

package_debian() {
    local binaries=$1 work=$2 machine=$3 architecture=$4
    local root="$work/deb-$architecture/root"
    local doc="$root/usr/share/doc/zenvar"

    install -d "$root/DEBIAN" "$root/usr/bin" "$root/usr/lib/vst3" "$root/usr/lib/lv2" "$root/usr/lib/clap" \
        "$root/usr/share/man/man1" "$doc" "$root/usr/share/lintian/overrides"
    cp -r "$binaries/Zenvar.vst3" "$root/usr/lib/vst3/"
    cp -r "$binaries/Zenvar.lv2" "$root/usr/lib/lv2/"
    cp "$binaries/Zenvar.clap" "$root/usr/lib/clap/"
    cp "$binaries/zenvar-split" "$root/usr/bin/"
    gzip -9 -n -c "$binaries/zenvar-split.1" > "$root/usr/share/man/man1/zenvar-split.1.gz"

    write_debian_copyright "$doc/copyright"
    # The licence texts of what the binaries contain are in the copyright file, as Debian wants them.
    gzip -9 -n -c THIRD-PARTY-NOTICES.md > "$doc/THIRD-PARTY-NOTICES.md.gz"
    write_debian_changelog | gzip -9 -n > "$doc/changelog.gz"
    # lintian's overrides ship only when there is one to make (comments alone say none is needed).
    if grep -qv '^#' packaging/debian/lintian-overrides; then
        cp packaging/debian/lintian-overrides "$root/usr/share/lintian/overrides/zenvar"
    else
        rmdir "$root/usr/share/lintian/overrides" "$root/usr/share/lintian"
    fi

    # Depends from what the binaries link, as dpkg-shlibdeps finds it in the installed packages'
    # symbol files; it reads the package name from a debian/control beside it.
    # For arm64 it reads the arm64 packages' files, which multiarch installed (DEB_HOST_ARCH).
    mkdir -p "$work/deb-$architecture/source/debian"
    printf 'Source: zenvar\n\nPackage: zenvar\nArchitecture: %s\n' "$architecture" > "$work/deb-$architecture/source/debian/control"
    local depends
    depends=$(cd "$work/deb-$architecture/source" && DEB_HOST_ARCH=$architecture dpkg-shlibdeps -O \
        "$root/usr/lib/vst3/Zenvar.vst3/Contents/$machine-linux/Zenvar.so" "$root/usr/lib/lv2/Zenvar.lv2/"*.so \
        "$root/usr/lib/clap/Zenvar.clap" "$root/usr/bin/zenvar-split" | sed -n 's/^shlibs:Depends=//p')
    [ -n "$depends" ] || { log "dpkg-shlibdeps found no dependencies"; exit 1; }

    normalise_tree "$root"
    local installed_size
    installed_size=$(du -s --apparent-size --block-size=1024 --exclude=DEBIAN "$root" | cut -f1)
    sed -e "s/@VERSION@/$version/" -e "s/@ARCHITECTURE@/$architecture/" -e "s/@DEPENDS@/$depends/" \
        -e "s/@INSTALLED_SIZE@/$installed_size/" packaging/debian/control.in > "$root/DEBIAN/control"
    (cd "$root" && find usr -type f -print | sort | xargs md5sum) > "$root/DEBIAN/md5sums"
    normalise_tree "$root/DEBIAN"

    local name="zenvar_${version}_$architecture.deb"
    dpkg-deb --root-owner-group -Zxz --build "$root" "$work/$name" > /dev/null

    # No error, and no warning that packaging/debian/lintian-overrides does not explain.
    if [ "${ZENVAR_SKIP_LINTIAN:-0}" != 1 ]; then
        lintian --fail-on error,warning "$work/$name" >&2
    fi
    echo "$name"
}

write_debian_changelog() {
    cat <<EOF
zenvar ($version) stable; urgency=medium

  * Zenvar $version.

 -- Vantorell <support@vantorell.com>  $(date -R -u -d "@$SOURCE_DATE_EPOCH")
EOF
}

#==============================================================================
# The listening page: the folder scripts/build-web.sh assembles (made afresh, with the demonstration
# from the Linux build's zenvar-split), with the licences, as one zip to unpack and serve.

package_web_zip() {
    local work=$1
    local name="zenvar-$version-web"
    local web_build="$work/web-build"
    ZENVAR_WEB_BUILD_DIR="$web_build" ZENVAR_BUILD_DIR="$build_dir" bash scripts/build-web.sh > /dev/null
    mkdir -p "$work/web-zip"
    cp -r "$web_build/page" "$work/web-zip/$name"
    cp LICENSE "$work/web-zip/$name/LICENSE"
    copy_licences "$work/web-zip/$name" linux
    normalise_tree "$work/web-zip/$name"
    make_zip "$work/web-zip" "$name" "$work/$name.zip"
    echo "$name.zip"
}

#==============================================================================
# Windows: the zip and the installer share one staged folder.

stage_windows() {
    local stage=$1
    local bundle="$windows_build_dir/plugin/Zenvar_artefacts/Release/VST3/Zenvar.vst3"
    mkdir -p "$stage"
    cp -r "$bundle" "$stage/"
    cp "$windows_build_dir/tools/zenvar-split.exe" "$stage/"
    x86_64-w64-mingw32-strip --strip-unneeded "$stage/Zenvar.vst3/Contents/x86_64-win/Zenvar.vst3" "$stage/zenvar-split.exe"
    to_crlf LICENSE "$stage/LICENSE.txt"
    sed "s/@VERSION@/$version/g" packaging/INSTALL-windows.txt > "$stage/INSTALL.txt.lf"
    to_crlf "$stage/INSTALL.txt.lf" "$stage/INSTALL.txt"
    rm "$stage/INSTALL.txt.lf"
    copy_licences "$stage" windows
    normalise_tree "$stage"
}

package_windows_zip() {
    local stage=$1 work=$2
    local name="zenvar-$version-windows-x64"
    mkdir -p "$work/windows-zip"
    cp -r "$stage" "$work/windows-zip/$name"
    normalise_tree "$work/windows-zip/$name"
    make_zip "$work/windows-zip" "$name" "$work/$name.zip"
    echo "$name.zip"
}

package_windows_installer() {
    local stage=$1 work=$2
    local name="zenvar-$version-windows-x64-setup.exe"
    local size_kb
    size_kb=$(du -s --apparent-size --block-size=1024 "$stage" | cut -f1)
    makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$work/$name" -DSIZE_KB="$size_kb" \
        packaging/windows/zenvar.nsi >&2
    echo "$name"
}

#==============================================================================

build_linux
version=$(configured_version "$build_dir")
[ -n "$version" ] || { log "no project version in $build_dir/CMakeCache.txt"; exit 1; }

if [ $with_arm64 = 1 ]; then
    build_arm64
    if [ "$(configured_version "$arm64_build_dir")" != "$version" ]; then
        log "the aarch64 build is of version $(configured_version "$arm64_build_dir"), the Linux build of $version: reconfigure one"
        exit 1
    fi
fi

if [ $with_windows = 1 ]; then
    build_windows
    windows_version=$(configured_version "$windows_build_dir")
    if [ "$windows_version" != "$version" ]; then
        log "the Windows build is of version $windows_version, the Linux build of $version: reconfigure one"
        exit 1
    fi
fi

mkdir -p "$dist_dir"
work=$(realpath "$(mktemp -d "$dist_dir/.package.XXXXXX")")
trap 'rm -rf "$work"' EXIT
log "Zenvar $version, time stamps $(date -u -d "@$SOURCE_DATE_EPOCH" +%FT%TZ)"

artefacts=()
stage_linux_binaries "$work/linux-binaries" "$build_dir" x86_64
write_manual_page "$work/linux-binaries"
artefacts+=("$(package_linux_archive "$work/linux-binaries" "$work" x86_64)")
artefacts+=("$(package_debian "$work/linux-binaries" "$work" x86_64 amd64)")

if [ $with_arm64 = 1 ]; then
    stage_linux_binaries "$work/arm64-binaries" "$arm64_build_dir" aarch64
    cp "$work/linux-binaries/zenvar-split.1" "$work/arm64-binaries/"
    artefacts+=("$(package_linux_archive "$work/arm64-binaries" "$work" aarch64)")
    artefacts+=("$(package_debian "$work/arm64-binaries" "$work" aarch64 arm64)")
fi

if [ $with_web = 1 ]; then
    artefacts+=("$(package_web_zip "$work")")
fi

if [ $with_windows = 1 ]; then
    stage_windows "$work/windows-stage"
    artefacts+=("$(package_windows_zip "$work/windows-stage" "$work")")
    artefacts+=("$(package_windows_installer "$work/windows-stage" "$work")")
fi

(cd "$work" && sha256sum "${artefacts[@]}") > "$work/SHA256SUMS"

# Everything is complete: into place, the checksums last.
for artefact in "${artefacts[@]}" SHA256SUMS; do
    mv -f "$work/$artefact" "$dist_dir/$artefact"
    log "$dist_dir/$artefact"
done
