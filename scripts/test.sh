#!/usr/bin/env bash
# Runs every test, in stages:
#   linux       builds everything (plug-in, tests, tools, benchmarks) and runs every test of it
#   web         the engine compiled to WebAssembly, its bands against the native engine's
#               (scripts/test-web.sh)
#   windows     the cross-build and its tests under Wine (scripts/test-windows.sh)
#   arm64       the Linux aarch64 cross-build and its tests under qemu (scripts/test-arm64.sh)
#   packages    the release packages made from those builds and installed as users would
#               (scripts/test-packages.sh)
#   sanitizers  the sanitizer builds and runs (scripts/sanitize.sh)
# and ends with the wall time of each stage and step. Stages are skipped with ZENVAR_SKIP_WEB=1,
# ZENVAR_SKIP_WINDOWS=1 and ZENVAR_SKIP_ARM64=1 (which also leave their packages out), ZENVAR_SKIP_PACKAGES=1 and
# ZENVAR_SKIP_SANITIZERS=1.
#
#   scripts/test.sh            the whole suite (what .ci/run calls)
#   scripts/test.sh --quick    the unit and host-level tests of an existing build, without the slow
#                              ones, the DAW and the other stages: a few minutes
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/shared.sh

quick=0
case "${1:-}" in
    "") ;;
    --quick) quick=1 ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac

build_dir=${ZENVAR_BUILD_DIR:-build}

if [ "$quick" = 1 ]; then
    if [ ! -f "$build_dir/CTestTestfile.cmake" ]; then
        echo "No build in $build_dir: run scripts/test.sh once (or scripts/run.sh and a build with tests)." >&2
        exit 2
    fi
    cmake --build "$build_dir" -j "$jobs"
    with_display ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -L '^(unit|host)$' -LE '^slow$'
    exit 0
fi

export ZENVAR_STEP_LOG
ZENVAR_STEP_LOG=$(mktemp)
summary() {
    echo
    echo "Wall time by stage and step:"
    awk -F '\t' '!($1 in total) { stages[++n] = $1 }
                 { total[$1] += $3; steps[$1] = steps[$1] sprintf("    %-40s %6d s\n", $2, $3) }
                 END { for (i = 1; i <= n; ++i) printf "  %-42s %6d s\n%s", stages[i], total[stages[i]], steps[stages[i]] }' \
        "$ZENVAR_STEP_LOG"
    rm -f "$ZENVAR_STEP_LOG"
}
trap summary EXIT

ZENVAR_STAGE=setup step "dependencies" bash scripts/install-dependencies.sh

export ZENVAR_STAGE=linux
step "configure" cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZENVAR_BUILD_TESTS=ON -DZENVAR_BUILD_TOOLS=ON -DZENVAR_BUILD_BENCHMARKS=ON -DZENVAR_WERROR=ON
step "build" cmake --build "$build_dir" -j "$jobs"
step "tests" with_display ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"

if [ "${ZENVAR_SKIP_WEB:-0}" != 1 ]; then
    bash scripts/test-web.sh
fi

if [ "${ZENVAR_SKIP_WINDOWS:-0}" != 1 ]; then
    ZENVAR_STAGE=windows bash scripts/test-windows.sh
fi

if [ "${ZENVAR_SKIP_ARM64:-0}" != 1 ]; then
    ZENVAR_STAGE=arm64 bash scripts/test-arm64.sh
fi

if [ "${ZENVAR_SKIP_PACKAGES:-0}" != 1 ]; then
    ZENVAR_STAGE=packages bash scripts/test-packages.sh
fi

if [ "${ZENVAR_SKIP_SANITIZERS:-0}" != 1 ]; then
    ZENVAR_STAGE=sanitizers bash scripts/sanitize.sh
fi
