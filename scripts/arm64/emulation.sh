#!/usr/bin/env bash
# Lets the kernel start arm64 programs through qemu's user-mode emulator, as a Debian system with
# qemu-user-static does at boot: mounts binfmt_misc if it is not, and registers Debian's handler
# for aarch64 programs (with the emulator loaded once, so it works inside a foreign root too).
# Then an emulated program can start another (a test starting zenvar-split, the programs of an
# arm64 Debian root). Exits 1, saying why, where this machine does not allow it (no root
# privileges, a sandbox without binfmt_misc).
set -euo pipefail

binfmt=/proc/sys/fs/binfmt_misc
handler=/usr/lib/binfmt.d/qemu-aarch64.conf

[ ! -e "$binfmt/qemu-aarch64" ] || exit 0

if [ ! -e "$binfmt/register" ] && ! mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null; then
    echo "[arm64] binfmt_misc cannot be mounted here: arm64 programs run only when started through qemu" >&2
    exit 1
fi

# The handler file holds the line the kernel's register file takes.
if ! grep -v '^#' "$handler" > "$binfmt/register" 2>/dev/null || [ ! -e "$binfmt/qemu-aarch64" ]; then
    echo "[arm64] the kernel did not take qemu's aarch64 handler ($handler)" >&2
    exit 1
fi
