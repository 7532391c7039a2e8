#!/usr/bin/env bash
# Sanitizer runs, called at the end of scripts/test.sh (ZENVAR_SKIP_SANITIZERS=1 skips them):
#   1. clang with AddressSanitizer and UndefinedBehaviorSanitizer: every unit and host-level test
#      (the boundary trap of every format's process call among them, which sees heap calls only
#      there, through the sanitizer's allocation hooks) plus the two saved-state fuzzers (the
#      processor's, and the built bundle's as a host hands it a state) and zenvar-split's input
#      fuzzer, for ZENVAR_FUZZ_SECONDS each (default 60);
#   2. clang with ThreadSanitizer: the concurrency stress test, the CLAP plug-in's threaded and
#      editor tests (the CLAP module and its host-level suite link the plug-in code built anyway),
#      and zenvar-split splitting three inputs at once (--jobs), each with its band files' writer.
# Each build holds only what its run needs (no benchmarks; no tools but zenvar-split's input path,
# which the input fuzzer links, and zenvar-split itself for the thread sanitizer) and prints its
# wall time.
# ZENVAR_JOBS sets the number of parallel jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/shared.sh
export ZENVAR_STAGE=${ZENVAR_STAGE:-sanitizers}

asan_dir=${ZENVAR_ASAN_BUILD_DIR:-build-asan}
tsan_dir=${ZENVAR_TSAN_BUILD_DIR:-build-tsan}
fuzz_seconds=${ZENVAR_FUZZ_SECONDS:-60}

# -O1 keeps the sanitized builds quick to compile and the reports close to the source; line tables
# let the reports name files and lines.
common_options=(
    -G Ninja
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG -gline-tables-only"
    "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG -gline-tables-only"
    -DZENVAR_BUILD_TESTS=ON -DZENVAR_BUILD_BENCHMARKS=OFF -DZENVAR_BUILD_TOOLS=OFF -DZENVAR_WERROR=ON
)

# Every report fails the run; nothing is suppressed.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

echo "[$ZENVAR_STAGE] AddressSanitizer + UndefinedBehaviorSanitizer in $asan_dir"
step "ASan+UBSan configure" cmake -S . -B "$asan_dir" "${common_options[@]}" \
    "-DZENVAR_SANITIZE=address;undefined" -DZENVAR_BUILD_FUZZERS=ON -DZENVAR_FUZZ_SECONDS="$fuzz_seconds"
step "ASan+UBSan build" cmake --build "$asan_dir" -j "$jobs"
step "ASan+UBSan tests and fuzzers" with_display ctest --test-dir "$asan_dir" --output-on-failure -j "$jobs"

# How much each fuzzer ran (libFuzzer's closing line, from ctest's log of the run).
awk -v stage="$ZENVAR_STAGE" '/^[0-9]+\/[0-9]+ Testing: / { name = $3 } /^Done [0-9]+ runs in/ { print "[" stage "] " name ": " $0 }' \
    "$asan_dir/Testing/Temporary/LastTest.log"

echo "[$ZENVAR_STAGE] ThreadSanitizer in $tsan_dir"
step "TSan configure" cmake -S . -B "$tsan_dir" "${common_options[@]}" -DZENVAR_SANITIZE=thread -DZENVAR_BUILD_TOOLS=ON
step "TSan build" cmake --build "$tsan_dir" -j "$jobs" --target ZenvarReliabilityTests ZenvarClapBundleTests zenvar-split
step "TSan stress test" with_display "$tsan_dir/tests/reliability/ZenvarReliabilityTests" --gtest_filter='ConcurrencyStressTest.*'
split_folder=$(mktemp -d)
trap 'rm -rf "$split_folder"' EXIT
"$tsan_dir/tools/zenvar-split" --make-demo "$split_folder/a.wav" >/dev/null
cp "$split_folder/a.wav" "$split_folder/b.wav" && cp "$split_folder/a.wav" "$split_folder/c.wav"
step "TSan zenvar-split, three inputs at once" "$tsan_dir/tools/zenvar-split" "$split_folder" --jobs 3 --check --out "$split_folder/bands"
step "TSan CLAP threads and editor" with_display "$tsan_dir/tests/plugin/clap/ZenvarClapBundleTests" \
    --gtest_filter='ClapConcurrencyTest.*:ClapEditorTest.*'
