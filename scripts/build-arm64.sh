#!/usr/bin/env bash
# Cross-builds the plug-in and zenvar-split for Linux on 64-bit ARM on this Debian machine, from the
# same sources and the same Debian JUCE (with our fixes) as the x86-64 build, with Debian's cross
# compilers and the arm64 libraries of Debian's multiarch:
#
#   bash scripts/build-arm64.sh           -> build-arm64/plugin/Zenvar_artefacts/Release/{VST3,LV2,CLAP}
#                                            build-arm64/tools/zenvar-split
#   bash scripts/build-arm64.sh --tests   -> also the test programs scripts/test-arm64.sh runs under qemu
#
# The first run adds the arm64 architecture to dpkg and installs the cross compilers, qemu's user-mode
# emulator and the arm64 libraries (scripts/install-dependencies.sh arm64). ZENVAR_ARM64_BUILD_DIR
# chooses the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/shared.sh

with_tests=OFF
[ "${1:-}" != --tests ] || with_tests=ON

bash scripts/install-dependencies.sh arm64
# The LV2 bundle's manifest is written by a helper program of the target's, which the build runs.
bash scripts/arm64/emulation.sh || { echo "[arm64] the LV2 bundle cannot be made without it" >&2; exit 1; }

build_dir=${ZENVAR_ARM64_BUILD_DIR:-build-arm64}
juce_dir=$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig.cmake$' | head -n 1)")

# What runs under emulation (scripts/test-arm64.sh says why these).
test_suites="ZenvarEngineTests;ZenvarProcessorTests;ZenvarEditorTests;ZenvarControlsTests;ZenvarPluginTests;ZenvarHostedBundleTests;ZenvarHostConformanceTests;ZenvarClapBundleTests;ZenvarClapRealtimeTests;ZenvarLv2Tests;ZenvarBoundaryTrapTests;ZenvarReliabilityTests;ZenvarSplitTests"

cmake -S . -B "$build_dir" -G Ninja \
    --toolchain "$PWD/cmake/toolchains/aarch64-linux-gnu.cmake" \
    -DJUCE_DIR="$juce_dir" \
    -DCMAKE_BUILD_TYPE=Release \
    -DZENVAR_BUILD_TESTS="$with_tests" -DZENVAR_TEST_SUITES="$test_suites" \
    -DZENVAR_BUILD_TOOLS=ON -DZENVAR_BUILD_BENCHMARKS=OFF -DZENVAR_WERROR=ON

targets=(Zenvar_VST3 Zenvar_LV2 Zenvar_CLAP zenvar-split)
if [ "$with_tests" = ON ]; then
    targets+=(${test_suites//;/ })
fi

cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}"

echo "Linux aarch64 bundles: $build_dir/plugin/Zenvar_artefacts/Release/{VST3,LV2,CLAP}"
