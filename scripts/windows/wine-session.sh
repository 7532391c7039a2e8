#!/usr/bin/env bash
# Runs a command inside one Wine session and ends the session afterwards:
#   bash scripts/windows/wine-session.sh <prefix folder> <command> [arguments...]
# Call it with an X display of its own (xvfb-run): a JUCE window under Wine needs one, and every
# Wine process of a session uses the display the session's first process found.
#
# - The prefix is private to the caller's build folder: created on first use, reused later.
# - One wineserver serves the whole session. Started here as a persistent server, every Wine
#   program the command starts (each test is one) connects to it instead of starting and
#   stopping its own. It and Wine's background programs run with their input and output detached:
#   holding the caller's pipes, they would keep a CTest that waits for the end of its output
#   waiting forever.
set -euo pipefail

export WINEPREFIX=$(realpath -m "$1")
shift

if [ -z "${DISPLAY:-}" ]; then
    echo "wine-session.sh needs an X display (run it under xvfb-run)" >&2
    exit 1
fi

export WINEDEBUG=${WINEDEBUG:--all}
# A new prefix would offer to install Wine's .NET and HTML engines, which nothing here uses.
export WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# The session's first Wine program creates the prefix if needed and starts Wine's own background
# programs (services, device drivers, the desktop), which inherit its input and output and live as
# long as the server. Started here with theirs detached, they cannot hold the command's pipes.
start=$SECONDS
wine wineboot </dev/null >/dev/null 2>&1
echo "[wine] session in $WINEPREFIX ready in $((SECONDS - start)) s"

"$@"
