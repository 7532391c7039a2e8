#!/usr/bin/env bash
# The packages stage of scripts/test.sh (ZENVAR_SKIP_PACKAGES=1 skips it there): makes the release
# packages from the builds the earlier stages left (scripts/package.sh), then installs and uses
# each the way a user would:
#   - the .deb in a clean, minimal Debian 12 root (scripts/packages/debian-root.sh): apt-get installs
#     it with the dependencies it declares, every binary finds its libraries there, zenvar-split makes and
#     splits the demonstration with --check, lv2ls lists the plug-in,
#     the host-level tests load the installed VST3 and CLAP, and apt-get purge leaves nothing of it;
#   - the arm64 .deb the same way in a clean arm64 Debian 12 root, its programs and the aarch64
#     build's host-level tests run by qemu (scripts/arm64/emulation.sh); where the kernel cannot
#     start the emulator, the strongest check without a root instead: apt resolves the package's
#     dependencies against Debian's arm64 packages, every binary finds its libraries among them,
#     and the unpacked zenvar-split splits under qemu;
#   - the Linux archive unpacked into an empty home and installed as its INSTALL.txt says: the
#     host-level tests, lv2ls and Ardour's VST3 scanner load it from there, zenvar-split splits;
#   - the Windows installer run silently under Wine (the Windows stage's prefix), twice, the second
#     time over the first: the installed bundle passes the Windows host-level tests, zenvar-split.exe
#     splits from its installed place, and the silent uninstaller removes every file and its entry;
#   - the listening page's zip unpacked into an empty folder and served from there: the browser test
#     of the web stage passes on it (its worklet and offline render give the native bands);
#   - packaging the same commit again gives the same bytes.
# Prints the wall time of each step.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/shared.sh
export ZENVAR_STAGE=${ZENVAR_STAGE:-packages}

build_dir=${ZENVAR_BUILD_DIR:-build}
arm64_build_dir=${ZENVAR_ARM64_BUILD_DIR:-build-arm64}
windows_build_dir=${ZENVAR_WINDOWS_BUILD_DIR:-build-windows}
dist_dir=${ZENVAR_DIST_DIR:-dist}
with_windows=1
[ "${ZENVAR_SKIP_WINDOWS:-0}" != 1 ] || with_windows=0
with_arm64=1
[ "${ZENVAR_SKIP_ARM64:-0}" != 1 ] || with_arm64=0
with_web=1
[ "${ZENVAR_SKIP_WEB:-0}" != 1 ] || with_web=0
web_build_dir=${ZENVAR_WEB_BUILD_DIR:-build-web}

lv2_uri="https://www.vantorell.com/plugins/zenvar"
work=$(mktemp -d "${TMPDIR:-/tmp}/zenvar-packages.XXXXXX")

fail() {
    echo "[packages] FAILED: $*" >&2
    exit 1
}

version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt"; }

# The host-level tests of a Linux build (`tests_build`, by default the x86-64 one), pointed at an
# installed VST3 bundle and CLAP file. A bundle that is not there must fail them first, so a pass
# cannot come from the build's own copy.
run_linux_host_tests() {
    local vst3_bundle=$1 clap_file=$2 tests_build=${3:-$build_dir}

    if ZENVAR_TEST_VST3_BUNDLE="$work/no-such/Zenvar.vst3" "$tests_build/tests/plugin/ZenvarHostedBundleTests" \
        --gtest_filter='BundleFactory*' >/dev/null 2>&1; then
        fail "the host-level tests passed without a bundle: they do not load the one they are given"
    fi

    ZENVAR_TEST_VST3_BUNDLE="$vst3_bundle" with_private_display "$tests_build/tests/plugin/ZenvarHostedBundleTests" --gtest_brief=1 \
        || fail "the VST3 host-level tests failed on $vst3_bundle"
    ZENVAR_TEST_CLAP_FILE="$clap_file" with_private_display "$tests_build/tests/plugin/clap/ZenvarClapBundleTests" \
        --gtest_brief=1 || fail "the CLAP host-level tests failed on $clap_file"
}

#==============================================================================
package_twice() {
    bash scripts/package.sh
    # The second time without lintian, which has nothing new to say about the same bytes.
    ZENVAR_SKIP_LINTIAN=1 ZENVAR_DIST_DIR="$work/again" bash scripts/package.sh >/dev/null 2>&1 \
        || fail "packaging the second time failed"

    local artefact
    while read -r _ artefact; do
        cmp "$dist_dir/$artefact" "$work/again/$artefact" \
            || fail "$artefact differs between two packagings of the same commit (diffoscope shows where)"
    done < "$dist_dir/SHA256SUMS"
    cmp "$dist_dir/SHA256SUMS" "$work/again/SHA256SUMS"
}

#==============================================================================
# The .deb on a clean Debian 12.

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }

root=""
proc_mounted=0
cleanup() {
    [ $proc_mounted = 0 ] || umount "$root/proc" || true
    rm -rf "$work"
}
trap cleanup EXIT

# test_debian_package <architecture> <machine> <build with the host-level tests>
test_debian_package() {
    local architecture=$1 machine=$2 tests_build=$3
    local deb="zenvar_$(version)_$architecture.deb"
    local clean_root
    clean_root=$(bash scripts/packages/debian-root.sh "$architecture")
    root="$work/debian-root"
    cp -a "$clean_root" "$root"
    cp "$dist_dir/$deb" "$root/tmp/"

    # With /proc, zenvar-split can be started through PATH.
    if mount -t proc proc "$root/proc" 2>/dev/null; then
        proc_mounted=1
    else
        echo "[packages] /proc cannot be mounted in the root here: zenvar-split runs by its full path"
    fi
    local split=zenvar-split
    [ $proc_mounted = 1 ] || split=/usr/bin/zenvar-split

    in_root dpkg-query -W -f='${Package}\n' | sort > "$work/before-packages"
    in_root apt-get -qq -o Dpkg::Use-Pty=0 install -y --no-install-recommends "/tmp/$deb" > "$work/apt.log" 2>&1 \
        || { cat "$work/apt.log"; fail "apt-get could not install $deb in a clean Debian 12"; }
    in_root dpkg-query -W -f='${Package}\n' | sort > "$work/after-packages"
    echo "[packages] apt-get installed: $(comm -13 "$work/before-packages" "$work/after-packages" | tr '\n' ' ')"
    echo "[packages] zenvar depends on: $(in_root dpkg-query -W -f='${Depends}' zenvar)"

    # Only the declared dependencies are there: every library each binary needs must be found.
    local binary
    for binary in "/usr/lib/vst3/Zenvar.vst3/Contents/$machine-linux/Zenvar.so" /usr/lib/lv2/Zenvar.lv2/libZenvar.so \
                  /usr/lib/clap/Zenvar.clap /usr/bin/zenvar-split; do
        in_root test -f "$binary" || fail "$binary was not installed"
        if in_root ldd "$binary" | grep 'not found'; then
            fail "$binary needs a library the package does not depend on"
        fi
    done
    [ -f "$root/usr/share/man/man1/zenvar-split.1.gz" ] || fail "no manual page for zenvar-split"

    in_root sh -c "cd /tmp && $split --make-demo demo.wav && $split demo.wav --check --out bands" \
        || fail "zenvar-split did not make and split the demonstration"
    local band
    for band in 1 2 3 4; do
        [ -s "$root/tmp/bands/demo.band$band.wav" ] || fail "zenvar-split wrote no band $band"
    done

    run_linux_host_tests "$root/usr/lib/vst3/Zenvar.vst3" "$root/usr/lib/clap/Zenvar.clap" "$tests_build"

    # lilv's tools come after the checks above, so they cannot have brought a library zenvar lacks.
    in_root apt-get -qq -o Dpkg::Use-Pty=0 install -y --no-install-recommends lilv-utils > "$work/apt-lilv.log" 2>&1 \
        || { cat "$work/apt-lilv.log"; fail "apt-get could not install lilv-utils"; }
    in_root lv2ls | grep -qx "$lv2_uri" || fail "lv2ls does not list $lv2_uri"

    # After the purge no file the package installed is left, nor anything named after it in /usr.
    local owned
    owned=$(in_root dpkg -L zenvar)
    in_root apt-get -qq -o Dpkg::Use-Pty=0 purge -y zenvar > "$work/purge.log" 2>&1 \
        || { cat "$work/purge.log"; fail "apt-get purge zenvar failed"; }
    local left="" path
    while read -r path; do
        if [ -e "$root$path" ] && [ ! -d "$root$path" ]; then
            left+="$path "
        fi
    done <<< "$owned"
    left+=$(cd "$root" && find usr -iname '*zenvar*' -printf '/%p ')
    [ -z "$left" ] || fail "apt-get purge zenvar left: $left"

    if [ $proc_mounted = 1 ]; then
        umount "$root/proc"
        proc_mounted=0
    fi
    rm -rf "$root"
}

# Where the kernel cannot start arm64 programs by itself, no arm64 root can run: apt on this machine
# (which has the arm64 architecture) resolves the package's dependencies against Debian's arm64
# packages, the unpacked binaries find every library among those, and zenvar-split splits the
# demonstration started through qemu.
test_arm64_package_without_root() {
    local deb="zenvar_$(version)_arm64.deb"
    echo "[packages] the kernel cannot start arm64 programs here: no arm64 Debian root; checking without one"
    apt-get install -s --no-install-recommends "$PWD/$dist_dir/$deb" > "$work/arm64-resolve.log" 2>&1 \
        || { cat "$work/arm64-resolve.log"; fail "apt cannot resolve the dependencies of $deb"; }

    local unpacked="$work/arm64-unpacked" binary
    dpkg-deb -x "$dist_dir/$deb" "$unpacked"
    for binary in "$unpacked/usr/lib/vst3/Zenvar.vst3/Contents/aarch64-linux/Zenvar.so" "$unpacked/usr/lib/lv2/Zenvar.lv2/libZenvar.so" \
                  "$unpacked/usr/lib/clap/Zenvar.clap" "$unpacked/usr/bin/zenvar-split"; do
        if qemu-aarch64-static /lib/ld-linux-aarch64.so.1 --list "$binary" | grep 'not found'; then
            fail "$binary needs a library no arm64 package here provides"
        fi
    done
    (cd "$work" && qemu-aarch64-static "$unpacked/usr/bin/zenvar-split" --make-demo demo-arm64.wav \
        && qemu-aarch64-static "$unpacked/usr/bin/zenvar-split" demo-arm64.wav --check --out bands-arm64) \
        || fail "the arm64 zenvar-split did not make and split the demonstration"
}

test_arm64_package() {
    if bash scripts/arm64/emulation.sh; then
        test_debian_package arm64 aarch64 "$arm64_build_dir"
    else
        test_arm64_package_without_root
    fi
}

#==============================================================================
# The Linux archive, unpacked into an empty home and installed as INSTALL.txt says for one user.

test_linux_archive() {
    local name="zenvar-$(version)-linux-x86_64"
    local home="$work/home"
    mkdir -p "$home/downloads"
    tar -C "$home/downloads" -xzf "$dist_dir/$name.tar.gz"

    # The commands of INSTALL.txt's per-user section, run as written.
    local commands
    commands=$(sed -n '/^Install for yourself/,/^Install for every user/p' "$home/downloads/$name/INSTALL.txt" \
        | sed -n 's/^  \(mkdir\|cp\) /\1 /p')
    [ -n "$commands" ] || fail "INSTALL.txt has no per-user install commands"
    (cd "$home/downloads/$name" && HOME="$home" bash -euc "$commands") || fail "INSTALL.txt's per-user commands failed"

    # The binaries name no folder of the machine that built them.
    local binary
    for binary in "$home/.vst3/Zenvar.vst3/Contents/x86_64-linux/Zenvar.so" "$home/.lv2/Zenvar.lv2/"*.so \
                  "$home/.clap/Zenvar.clap" "$home/.local/bin/zenvar-split"; do
        if grep -qaF "$PWD" "$binary"; then
            fail "$binary holds the build folder's path $PWD"
        fi
    done

    run_linux_host_tests "$home/.vst3/Zenvar.vst3" "$home/.clap/Zenvar.clap"

    HOME="$home" LV2_PATH="$home/.lv2" lv2ls | grep -qx "$lv2_uri" || fail "lv2ls does not list $lv2_uri from ~/.lv2"

    local scanner=/usr/lib/ardour7/ardour-vst3-scanner
    if [ -x "$scanner" ]; then
        HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" "$home/.vst3/Zenvar.vst3" > "$work/ardour-scan.log" 2>&1 \
            || { cat "$work/ardour-scan.log"; fail "Ardour's VST3 scanner failed on ~/.vst3/Zenvar.vst3"; }
    fi

    (cd "$home" && HOME="$home" "$home/.local/bin/zenvar-split" --make-demo demo.wav \
        && HOME="$home" "$home/.local/bin/zenvar-split" demo.wav --check) \
        || fail "zenvar-split from ~/.local/bin did not split with ~/.vst3/Zenvar.vst3"
}

#==============================================================================
# The listening page's zip, unpacked where nothing else is and tested there with the native bands
# the web stage wrote.

test_web_zip() {
    local name="zenvar-$(version)-web"
    mkdir -p "$work/web"
    (cd "$work/web" && unzip -q "$OLDPWD/$dist_dir/$name.zip")
    [ -f "$work/web/$name/LICENSE" ] || fail "$name.zip holds no LICENSE"
    [ -d "$web_build_dir/fixtures" ] || fail "no native bands in $web_build_dir/fixtures: run scripts/test-web.sh first"
    /usr/bin/python3 tests/web/browser-test.py "$work/web/$name" "$web_build_dir/fixtures" "$work/web-page.png" \
        || fail "the listening page from $name.zip failed the browser test"
}

#==============================================================================
# The Windows installer under Wine, in the Windows stage's prefix.

test_windows_installer() {
    local setup="zenvar-$(version)-windows-x64-setup.exe"
    cp "$dist_dir/$setup" "$work/"
    ZENVAR_PACKAGES_WORK="$work" ZENVAR_WINDOWS_SETUP="$work/$setup" with_private_display \
        bash scripts/windows/wine-session.sh "$windows_build_dir/wine-prefix" \
        bash scripts/packages/windows-installer-check.sh
}

#==============================================================================
step "package twice, byte for byte" package_twice
step ".deb in a clean Debian 12" test_debian_package amd64 x86_64 "$build_dir"
if [ $with_arm64 = 1 ]; then
    step "arm64 .deb in a clean arm64 Debian 12" test_arm64_package
fi
step "Linux archive in an empty home" test_linux_archive
if [ $with_web = 1 ]; then
    step "listening page from its zip" test_web_zip
fi
if [ $with_windows = 1 ]; then
    step "Windows installer under Wine" test_windows_installer
fi
