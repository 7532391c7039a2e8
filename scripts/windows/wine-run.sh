#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest (the Windows build's cross-compiling emulator):
#   bash scripts/windows/wine-run.sh <program.exe> [arguments...]
# The program's output goes through a file and is printed once it has ended. Programs that Wine
# starts alongside it (its background services, the desktop, which closes a second after its
# last window) inherit that file instead of CTest's pipes: inheriting the pipes, they would keep
# CTest waiting for the end of the output long after the test itself has finished.
set -uo pipefail

output=$(mktemp)
trap 'rm -f "$output"' EXIT

wine "$@" </dev/null >"$output" 2>&1
status=$?
cat "$output"
exit $status
