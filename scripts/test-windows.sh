#!/usr/bin/env bash
# The Windows stage of scripts/test.sh (ZENVAR_SKIP_WINDOWS=1 skips it there): cross-builds the plug-in
# and its Windows test programs (scripts/build-windows.sh --tests) and runs them under Wine through
# CTest, all in one private X display and one Wine session (scripts/windows/wine-session.sh):
#   - the engine's unit tests, including its output against the Linux build's (bit for bit);
#   - the plug-in's identity;
#   - the built bundle as hosts load it: factory and classes, parameters, instances and link groups,
#     saved and damaged states, the signal path, the editor in a window;
#   - the bundle and zenvar-split.exe import only Windows' own libraries.
# Prints the wall time of each step.
set -euo pipefail
cd "$(dirname "$0")/.."

export ZENVAR_WINDOWS_BUILD_DIR=${ZENVAR_WINDOWS_BUILD_DIR:-build-windows}
jobs=${ZENVAR_JOBS:-$(nproc)}

step() {
    local label=$1
    shift
    local start=$SECONDS
    "$@"
    echo "[windows] $label: $((SECONDS - start)) s"
}

step "cross-build" bash scripts/build-windows.sh --tests
step "tests under Wine" xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash scripts/windows/wine-session.sh "$ZENVAR_WINDOWS_BUILD_DIR/wine-prefix" \
    ctest --test-dir "$ZENVAR_WINDOWS_BUILD_DIR" --output-on-failure -j "$jobs"
