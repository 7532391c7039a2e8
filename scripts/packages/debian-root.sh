#!/usr/bin/env bash
# Makes (once) a minimal Debian 12 root with debootstrap from Debian's registry, outside the
# repository, and prints its path. The package tests copy it and install the .deb into the copy,
# so the root itself stays as debootstrap made it.
#
#   bash scripts/packages/debian-root.sh          -> ~/.cache/zenvar/debian-12-root
#   bash scripts/packages/debian-root.sh arm64    -> ~/.cache/zenvar/debian-12-root-arm64
#
# A root of another architecture (arm64) runs its programs through qemu's user-mode emulator, which
# the kernel must start for them (scripts/arm64/emulation.sh registers it).
#
# The root is reused for as long as its key holds (this script, the mirror, the debootstrap
# version) and it is younger than ZENVAR_DEBIAN_ROOT_MAX_AGE_DAYS (default 14): after that Debian's
# point releases have moved on and it is made again. A new root is made beside the old one and
# swapped in when complete, so an interrupted run never leaves half a root behind. When no root
# can be made (no network, no root privileges), the script says why and fails.
#
# ZENVAR_CACHE_DIR chooses the cache folder (default ~/.cache/zenvar); ZENVAR_DEBIAN_MIRROR the
# mirror (default http://deb.debian.org/debian: apt checks the registry's signatures itself, and a
# minimal root trusts no certificate that a proxy between it and the registry may present).
set -euo pipefail

repository=$(cd "$(dirname "$0")/../.." && pwd)
cache_dir=${ZENVAR_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zenvar}
architecture=${1:-$(dpkg --print-architecture)}
root="$cache_dir/debian-12-root"
[ "$architecture" = "$(dpkg --print-architecture)" ] || root+="-$architecture"
mirror=${ZENVAR_DEBIAN_MIRROR:-http://deb.debian.org/debian}
max_age_days=${ZENVAR_DEBIAN_ROOT_MAX_AGE_DAYS:-14}

log() { echo "[debian root] $*" >&2; }

fail() {
    log "$*"
    log "the .deb cannot be tested on a clean Debian here; ZENVAR_SKIP_PACKAGES=1 skips the package stage"
    exit 1
}

compute_key() {
    {
        sha256sum "$repository/scripts/packages/debian-root.sh" | cut -d' ' -f1
        echo "$mirror $architecture"
        dpkg-query -W -f='${Version}\n' debootstrap
    } | sha256sum | cut -d' ' -f1
}

key=$(compute_key)

if [ -f "$root/zenvar-root.key" ] && [ "$(cat "$root/zenvar-root.key")" = "$key" ] \
    && [ -z "$(find "$root/zenvar-root.key" -mtime "+$max_age_days")" ]; then
    log "reusing $root"
    echo "$root"
    exit 0
fi

[ "$(id -u)" -eq 0 ] || fail "debootstrap and chroot need root privileges (run the tests as root)"
command -v debootstrap >/dev/null || fail "debootstrap is not installed (scripts/install-dependencies.sh packages)"

mkdir -p "$cache_dir"
new_root=$(mktemp -d "$cache_dir/debian-12-root.new.XXXXXX")
trap 'rm -rf "$new_root" "$new_root.log" "$new_root.update.log"' EXIT
log "making a minimal Debian 12 ($architecture) root in $root (once; later runs reuse it)"
start=$SECONDS

if ! debootstrap --variant=minbase --arch="$architecture" bookworm "$new_root" "$mirror" >"$new_root.log" 2>&1; then
    tail -n 20 "$new_root.log" >&2
    fail "debootstrap could not make a Debian 12 root from $mirror (log above)"
fi

# apt inside the root resolves the registry's name with the machine's resolver settings, and
# finds the security updates the machine's Debian would get.
cp /etc/resolv.conf "$new_root/etc/resolv.conf"
cat > "$new_root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian}/debian-security bookworm-security main
EOF
chroot "$new_root" apt-get -qq --error-on=any update >"$new_root.update.log" 2>&1 || { cat "$new_root.update.log" >&2; fail "apt-get update failed in the new root"; }
rm -f "$new_root.log" "$new_root.update.log"

echo "$key" > "$new_root/zenvar-root.key"
log "made in $((SECONDS - start)) s"

rm -rf "$root.old"
[ ! -d "$root" ] || mv "$root" "$root.old"
mv "$new_root" "$root"
rm -rf "$root.old"
trap - EXIT
echo "$root"
