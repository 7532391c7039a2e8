#!/usr/bin/env bash
# The Linux aarch64 stage of scripts/test.sh (ZENVAR_SKIP_ARM64=1 skips it there): cross-builds the
# plug-ins, zenvar-split and a chosen set of test programs (scripts/build-arm64.sh --tests) and runs
# them under qemu's user-mode emulator against Debian's arm64 libraries, through CTest:
#   - the engine's unit tests, its output bit for bit the x86-64 build's among them;
#   - the plug-in's identity;
#   - the built bundles as hosts load them through their own entry points: the VST3 through the
#     framework's hosting (factory, parameters, saved and damaged states, the signal path, link
#     groups, the editor in a window), the CLAP and the LV2 (through lilv) likewise;
#   - every format's process call under the boundary trap (no heap call, wait or system call);
#   - zenvar-split's tests: its parts, and the program end to end on every format, damaged files,
#     batches, signals, and the kept band files sample for sample.
#   - the processor's, editor's and controls' unit tests, the host conformance tests and the
#     concurrency stress test.
# Left to the x86-64 stage: the DAW tests (Ardour and Audacity are x86-64 programs here, which cannot
# load arm64 bundles), the benchmarks (speed under emulation says nothing about ARM hardware), the
# hosted-state helper's and the tools' shared tests, and the sanitizers.
# The kernel starts the emulator for every arm64 program (scripts/arm64/emulation.sh), so tests
# that start a program of their own work as on ARM. Where that cannot be set up, the stage runs
# every test that starts no program and says which it left out.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/shared.sh
export ZENVAR_STAGE=${ZENVAR_STAGE:-arm64}

export ZENVAR_ARM64_BUILD_DIR=${ZENVAR_ARM64_BUILD_DIR:-build-arm64}

step "cross-build" bash scripts/build-arm64.sh --tests

excluded=()
if ! bash scripts/arm64/emulation.sh; then
    excluded=(-E '^ZenvarSplit(Program|Batch|OutputSpace|Interruption|Damaged)')
    echo "[$ZENVAR_STAGE] left out: zenvar-split's end-to-end tests, which start the program"
fi

# A test that fails is run once more: under emulation's load a test program has been seen to fail
# once to open its window on the private X display, which says nothing about the plug-in. A test
# that fails twice fails the stage.
step "tests under qemu" with_private_display \
    ctest --test-dir "$ZENVAR_ARM64_BUILD_DIR" --output-on-failure -j "$jobs" --repeat until-pass:2 "${excluded[@]}"
