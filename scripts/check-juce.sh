#!/usr/bin/env bash
# Builds everything against another JUCE 7 and runs every test, to prove the project works with it:
#
#   scripts/check-juce.sh /path/to/JUCE
#
# The path is a JUCE source tree (a checkout or release archive of JUCE, added with add_subdirectory,
# as on macOS and Windows), or an installed JUCE package: its lib/cmake/JUCE-<version> folder, or the
# prefix holding it (for Debian's own 7.0.5: /usr, where it is lib/x86_64-linux-gnu/cmake/JUCE-7.0.5).
# The build folder is build-juce-<version>, beside the default build/, configured with warnings as
# errors. The sanitizer stage of scripts/test.sh is not run: it stays with Debian's JUCE.
# ZENVAR_JOBS sets the number of parallel jobs (default: the number of cores).
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 /path/to/JUCE   (a JUCE 7 source tree, or the prefix of an installed JUCE package)" >&2
    exit 2
fi

juce_path=$(cd "$1" 2>/dev/null && pwd) || { echo "$1: no such folder" >&2; exit 2; }
cd "$(dirname "$0")/.."
source scripts/shared.sh

if [ -f "$juce_path/modules/juce_core/juce_core.h" ] && [ -f "$juce_path/CMakeLists.txt" ]; then
    version=$(sed -n 's/^[[:space:]]*version:[[:space:]]*\([0-9.]*\).*/\1/p' "$juce_path/modules/juce_core/juce_core.h" | head -n 1)
    juce_option=("-DZENVAR_JUCE_DIR=$juce_path")
else
    config=$(ls -d "$juce_path"/JUCEConfig.cmake "$juce_path"/lib/cmake/JUCE-*/JUCEConfig.cmake \
                   "$juce_path"/lib/*/cmake/JUCE-*/JUCEConfig.cmake 2>/dev/null | head -n 1 || true)

    if [ -z "$config" ] || [ ! -f "$(dirname "$config")/JUCEConfigVersion.cmake" ]; then
        echo "$juce_path is neither a JUCE source tree (modules/juce_core/juce_core.h) nor an installed" \
             "JUCE package (lib/cmake/JUCE-<version>/JUCEConfig.cmake and JUCEConfigVersion.cmake)" >&2
        exit 2
    fi

    version=$(sed -n 's/^set(PACKAGE_VERSION "\([0-9.]*\)")/\1/p' "$(dirname "$config")/JUCEConfigVersion.cmake" | head -n 1)
    juce_option=("-DJUCE_DIR=$(dirname "$config")" "-DZENVAR_JUCE_DIR=")
fi

if [ -z "$version" ]; then
    echo "no JUCE version found in $juce_path" >&2
    exit 2
fi
build_dir=${ZENVAR_BUILD_DIR:-build-juce-$version}

bash scripts/install-dependencies.sh

# JUCE's source tree builds its juceaide helper in a CMake run of its own while configuring; these
# give that run the compiler cache and the job count too.
if command -v ccache > /dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

start=$(date +%s)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${juce_option[@]}" -DZENVAR_WERROR=ON \
    -DZENVAR_BUILD_TESTS=ON -DZENVAR_BUILD_TOOLS=ON -DZENVAR_BUILD_BENCHMARKS=ON
cmake --build "$build_dir" -j "$jobs"
built=$(date +%s)

status=0
with_display ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" || status=$?
finished=$(date +%s)

[ "$status" = 0 ] && result="every test passed" || result="TESTS FAILED (see above)"
echo
echo "JUCE $version from $juce_path: $result; configured and built in $((built - start)) s," \
     "tests run in $((finished - built)) s ($build_dir). The sanitizer builds are not run for this JUCE."
exit "$status"
