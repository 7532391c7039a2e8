#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing; with the argument
# "windows", also those of the Windows build, with "arm64" those of the Linux aarch64 build (adding
# the arm64 architecture to dpkg first), with "packages" those of the release packages
# (scripts/package.sh) and their tests, and with "web" those of the WebAssembly build. Runs as root (or through sudo); does nothing when
# everything is already there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source libkissfft-dev
    patch libx11-dev qtractor
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth fonts-dejavu-core
    xdotool imagemagick
    lv2-dev lilv-utils sordi liblilv-dev
    ardour audacity
)

# The Windows build and its tests (scripts/build-windows.sh, scripts/test-windows.sh): MinGW-w64
# cross compilers, zlib built with them, dpkg-dev for fetching Debian's source packages, and Wine.
# The Linux aarch64 build and its tests (scripts/build-arm64.sh, scripts/test-arm64.sh): the cross
# compilers, qemu's user-mode emulator, and the arm64 libraries the build links and the tests load,
# installed by Debian's multiarch beside the build machine's.
# The release packages (scripts/package.sh): the .deb's tools (dpkg-shlibdeps is in dpkg-dev), its
# checker and man page writer, the Windows installer's compiler, and debootstrap for the clean
# Debian root the .deb is installed into by the tests.
# The WebAssembly build and its test (scripts/build-web.sh, scripts/test-web.sh): Emscripten,
# Node.js, which runs both Emscripten's optimiser and the built module, and the browser that the
# listening page is tested in, driven through Selenium.
for group in "$@"; do
    case "$group" in
        windows) packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev wine wine64) ;;
        arm64) packages+=(g++-aarch64-linux-gnu qemu-user-static libstdc++6:arm64 libfreetype-dev:arm64 libasound2-dev:arm64
                          libpng-dev:arm64 libjpeg-dev:arm64 zlib1g-dev:arm64 libflac-dev:arm64 libvorbis-dev:arm64
                          libkissfft-dev:arm64 libx11-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 liblilv-dev:arm64) ;;
        packages) packages+=(dpkg-dev fakeroot lintian help2man nsis debootstrap zip unzip) ;;
        web) packages+=(emscripten nodejs chromium chromium-driver python3-selenium) ;;
        *) echo "install-dependencies.sh: unknown group '$group' (windows, arm64, packages, web)" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive

if [[ " ${missing[*]}" == *":arm64"* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
fi
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
