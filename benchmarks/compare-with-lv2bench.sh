#!/usr/bin/env bash
# The four-instance split of the built bundle (HostedSplitBenchmark, static and with a crossover
# automated) beside LSP Crossover Stereo's static split under lv2bench, in one run, as ratios of
# processor time per stereo frame.
#
# lv2bench reports wall-clock time, which any other load on the machine inflates, so both sides are
# measured in processor time: HostedSplitBenchmark's own "frame" figure (the processor time of its
# thread, median of its repetitions), and lv2bench's user + system time as a child of this script
# over a long run minus that of a one-block run (loading the plug-in and setting up).
#
#   benchmarks/compare-with-lv2bench.sh [build directory]
#
# Needs a build with benchmarks (HostedSplitBenchmark), lv2bench (Debian's lilv-utils) and the peer
# plug-in (Debian's lsp-plugins-lv2). ZENVAR_PEER_SECONDS sets the long run's length in seconds of
# audio (default 120), ZENVAR_PEER_URI the peer plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-${ZENVAR_BUILD_DIR:-build}}
benchmark="$build_dir/benchmarks/HostedSplitBenchmark"
peer_uri=${ZENVAR_PEER_URI:-http://lsp-plug.in/plugins/lv2/crossover_stereo}
seconds=${ZENVAR_PEER_SECONDS:-120}
block=512
long_frames=$((seconds * 48000))

for tool in lv2bench python3; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (lv2bench: apt-get install lilv-utils)" >&2; exit 2; }
done

[ -x "$benchmark" ] || { echo "No $benchmark: build the target HostedSplitBenchmark first" >&2; exit 2; }

if ! grep -qx "$peer_uri" <<< "$(lv2ls)"; then
    echo "The peer plug-in $peer_uri is not installed (apt-get install lsp-plugins-lv2)" >&2
    exit 2
fi

# Processor time (user + system, seconds) that lv2bench takes for `frames` frames of the peer.
peer_seconds() {
    local TIMEFORMAT='%3U %3S'
    { time lv2bench -b "$block" -n "$1" "$peer_uri" > /dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}

echo "Load before the run: $(cut -d ' ' -f 1-3 /proc/loadavg)"

results=$(mktemp)
trap 'rm -f "$results"' EXIT
"$benchmark" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$results" --benchmark_out_format=json > /dev/null 2>&1 \
    || { echo "HostedSplitBenchmark failed" >&2; exit 1; }

short=$(peer_seconds "$block")
long=$(peer_seconds "$long_frames")

python3 - "$results" "$short" "$long" "$long_frames" "$block" <<'EOF'
import json, sys

results, short, long, long_frames, block = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
frame = {}

for run in json.load(open(results))["benchmarks"]:
    if run.get("aggregate_name") == "median" and "frame" in run:
        frame[run["run_name"].split("/")[0]] = run["frame"]

peer = (long - short) / (long_frames - block)

print(f"{'processor time per stereo frame':52} {'ns':>10}")
print(f"{'LSP Crossover Stereo, static (lv2bench)':52} {peer * 1e9:10.1f}")

static = frame["hostedFourInstanceSplitStatic"]
automated = frame["hostedFourInstanceSplitAutomated"]
print()
print(f"{'four instances, static':52} {static * 1e9:10.1f}")
print(f"{'four instances, automated':52} {automated * 1e9:10.1f}")
print(f"  automated / static                 {automated / static:6.3f}")
print(f"  static / LSP static                {static / peer:6.3f}")
print(f"  automated / LSP static             {automated / peer:6.3f}")
EOF
