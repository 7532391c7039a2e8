#!/usr/bin/env bash
# The Windows stage of scripts/test.sh (ZENVAR_SKIP_WINDOWS=1 skips it there): cross-builds the plug-in
# and its Windows test programs (scripts/build-windows.sh --tests) and runs them under Wine through
# CTest, all in one private X display and one Wine session (scripts/windows/wine-session.sh):
#   - the engine's unit tests, including its output against the Linux build's (bit for bit);
#   - the plug-in's identity;
#   - the built bundle as hosts load it: factory and classes, parameters, instances and link groups,
#     saved and damaged states, the signal path, the editor in a window;
#   - the bundle's process call under the boundary trap (no heap call, wait or system call);
#   - zenvar-split's block hand-over between its threads, and the program splitting the
#     demonstration signal on them;
#   - the bundle and zenvar-split.exe import only Windows' own libraries.
# Prints the wall time of each step.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/shared.sh
export ZENVAR_STAGE=${ZENVAR_STAGE:-windows}

export ZENVAR_WINDOWS_BUILD_DIR=${ZENVAR_WINDOWS_BUILD_DIR:-build-windows}

step "cross-build" bash scripts/build-windows.sh --tests
# A test that fails is run once more: on a new prefix Wine has been seen to fail to start one
# test program in a run (it exited at once and printed nothing, not even the test runner's first
# line), which says nothing about the program. A test that fails twice fails the stage.
step "tests under Wine" with_private_display \
    bash scripts/windows/wine-session.sh "$ZENVAR_WINDOWS_BUILD_DIR/wine-prefix" \
    ctest --test-dir "$ZENVAR_WINDOWS_BUILD_DIR" --output-on-failure -j "$jobs" --repeat until-pass:2
