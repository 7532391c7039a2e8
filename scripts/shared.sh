# Sourced by the scripts in this folder: the number of parallel jobs, a display for programs that
# open windows, and step timing. Not a command of its own.

# Parallel jobs for builds and test runs: ZENVAR_JOBS, or the number of cores.
jobs=${ZENVAR_JOBS:-$(nproc)}

# Runs a command with an X display: the caller's, or a virtual one (Xvfb) when there is none.
with_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        with_private_display "$@"
    fi
}

# Runs a command on a virtual X display of its own, whatever the caller has.
with_private_display() {
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}

# step <label> <command...>: runs the command and prints its wall time as "[<stage>] <label>: N s",
# the stage being ZENVAR_STAGE (set by each script). When ZENVAR_STEP_LOG names a file, the time is
# also appended there as "<stage><TAB><label><TAB><seconds>", which scripts/test.sh sums up.
step() {
    local label=$1
    shift
    local start=$SECONDS
    "$@"
    local seconds=$((SECONDS - start))
    echo "[${ZENVAR_STAGE:-zenvar}] $label: $seconds s"

    if [ -n "${ZENVAR_STEP_LOG:-}" ]; then
        printf '%s\t%s\t%s\n' "${ZENVAR_STAGE:-zenvar}" "$label" "$seconds" >> "$ZENVAR_STEP_LOG"
    fi
}
