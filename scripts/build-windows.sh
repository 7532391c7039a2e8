#!/usr/bin/env bash
# Cross-builds the plug-in for Windows x64 on this Debian machine, from the same sources and the
# same Debian JUCE (with our fixes) as the Linux build, with Debian's MinGW-w64:
#
#   bash scripts/build-windows.sh            -> build-windows/plugin/Zenvar_artefacts/Release/VST3/Zenvar.vst3
#                                               build-windows/tools/zenvar-split.exe
#   bash scripts/build-windows.sh --tests    -> also the test programs scripts/test-windows.sh runs under Wine
#
# The first run installs the cross compilers and Wine, and builds the libraries Debian's JUCE leaves
# to the system into a sysroot outside the repository (scripts/windows/sysroot.sh); later runs
# reuse it. ZENVAR_WINDOWS_BUILD_DIR chooses the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/shared.sh

with_tests=OFF
[ "${1:-}" != --tests ] || with_tests=ON

bash scripts/install-dependencies.sh windows
sysroot=$(bash scripts/windows/sysroot.sh)

build_dir=${ZENVAR_WINDOWS_BUILD_DIR:-build-windows}

# The toolchain searches only Windows folders; Debian's JUCE package, which serves every
# platform, is given by its folder.
juce_dir=$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig.cmake$' | head -n 1)")

# What the Windows tests run: the engine's unit tests, the plug-in's identity and the built bundle as
# hosts load it (scripts/test-windows.sh).
test_suites="ZenvarEngineTests;ZenvarProcessorTests;ZenvarPluginTests;ZenvarHostedBundleTests;ZenvarHostConformanceTests;ZenvarBoundaryTrapTests"

cmake -S . -B "$build_dir" -G Ninja \
    --toolchain "$PWD/cmake/toolchains/x86_64-w64-mingw32.cmake" \
    -DZENVAR_WINDOWS_SYSROOT="$sysroot" \
    -DJUCE_DIR="$juce_dir" \
    -DCMAKE_BUILD_TYPE=Release \
    -DZENVAR_BUILD_TESTS="$with_tests" -DZENVAR_TEST_SUITES="$test_suites" \
    -DZENVAR_BUILD_TOOLS=ON -DZENVAR_BUILD_BENCHMARKS=OFF -DZENVAR_WERROR=ON

targets=(Zenvar_VST3 zenvar-split)
if [ "$with_tests" = ON ]; then
    targets+=(${test_suites//;/ })
fi

cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}"

echo "Windows bundle: $build_dir/plugin/Zenvar_artefacts/Release/VST3/Zenvar.vst3"
