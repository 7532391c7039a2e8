#!/usr/bin/env bash
# zenvar-split on a generated 10-minute stereo 24-bit WAV beside ffmpeg's acrossover filter doing
# the same four-band fourth-order split into four 24-bit WAV files, and beside ffmpeg's asplit
# writing the same four files without filtering (what reading and writing alone cost, the floor of
# any split), in one run: the program's wall-time ratios to both and its real-time factor.
#
#   benchmarks/compare-split-with-ffmpeg.sh [build directory]
#
# The input repeats the program's demonstration signal (--make-demo) for ZENVAR_SPLIT_SECONDS
# seconds (default 600). The commands take turns, ZENVAR_SPLIT_ROUNDS rounds (default 3), and the
# median of each is compared, so a passing load on the machine hits them all alike. Without ffmpeg
# (Debian's ffmpeg package) only the program's own figures are printed. Wall time is what a user
# waits; processor time (user + system) is printed beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-${ZENVAR_BUILD_DIR:-build}}
program="$build_dir/tools/zenvar-split"
seconds=${ZENVAR_SPLIT_SECONDS:-600}
rounds=${ZENVAR_SPLIT_ROUNDS:-3}

[ -x "$program" ] || { echo "No $program: build the target zenvar-split first" >&2; exit 2; }
command -v python3 > /dev/null || { echo "python3 is missing" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zenvar-split-benchmark.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$program" "$work" "$seconds" "$rounds" <<'EOF'
import os, resource, shutil, statistics, subprocess, sys, time, wave

program, work, seconds, rounds = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
demo, source = os.path.join(work, "demo.wav"), os.path.join(work, "source.wav")
subprocess.run([program, "--make-demo", demo], check=True, stdout=subprocess.DEVNULL)

# The demonstration signal, repeated to the length asked for.
with wave.open(demo, "rb") as r:
    params, frames = r.getparams(), r.readframes(r.getnframes())

total_frames = int(seconds * params.framerate)
frame_bytes = params.nchannels * params.sampwidth

with wave.open(source, "wb") as w:
    w.setparams(params)
    written = 0
    while written < total_frames:
        chunk = min(len(frames) // frame_bytes, total_frames - written)
        w.writeframes(frames[: chunk * frame_bytes])
        written += chunk

def run(command, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    shutil.rmtree(out)
    return wall, cpu

def program_command(*options):
    return lambda out: [program, source, "--out", out, *options]

def ffmpeg_command(graph):
    def command(out):
        maps = []
        for band in range(1, 5):
            maps += ["-map", f"[b{band}]", "-c:a", "pcm_s24le", os.path.join(out, f"band{band}.wav")]
        return ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", source,
                "-filter_complex", graph + "[b1][b2][b3][b4]", *maps]
    return command

commands = {"zenvar-split": program_command()}

if shutil.which("ffmpeg"):
    commands["ffmpeg acrossover"] = ffmpeg_command("acrossover=split=160 1000 5000:order=4th")
    commands["ffmpeg asplit (no filter)"] = ffmpeg_command("asplit=4")
else:
    print("ffmpeg is not installed (apt-get install ffmpeg): no ratio to it")

load = " ".join(open("/proc/loadavg").read().split()[0:3])
times = {name: [] for name in commands}
names = list(commands)

for round_index in range(rounds):
    # Each round starts with another command, so none always runs on a cache the others warmed.
    for name in names[round_index % len(names):] + names[: round_index % len(names)]:
        times[name].append(run(commands[name](os.path.join(work, "out")), os.path.join(work, "out")))

print(f"Load before the run: {load}; {os.cpu_count()} cores")
print(f"Input: {seconds:.0f} s of stereo 24-bit WAV at {params.framerate} Hz; median of {rounds} rounds")
print(f"{'':28} {'wall s':>8} {'processor s':>12}")
median = {}
for name in names:
    wall = statistics.median(t[0] for t in times[name])
    cpu = statistics.median(t[1] for t in times[name])
    median[name] = wall
    print(f"{name:28} {wall:8.2f} {cpu:12.2f}")

print()
print(f"real-time factor                 {seconds / median[names[0]]:7.1f}x")
if "ffmpeg acrossover" in median:
    print(f"wall time / ffmpeg acrossover    {median[names[0]] / median['ffmpeg acrossover']:7.3f}")
    print(f"wall time / asplit (the floor)   {median[names[0]] / median['ffmpeg asplit (no filter)']:7.3f}")
EOF
