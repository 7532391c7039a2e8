#!/usr/bin/env bash
# Makes Debian's source packages available to apt-get source: every enabled Debian entry of the
# machine's package lists again as deb-src, in files of its own
# (/etc/apt/sources.list.d/zenvar-deb-src.sources or .list), then apt-get update. Does nothing
# when source lists are configured already. Needs root or sudo when it adds them.
set -euo pipefail

log() { echo "[debian source lists] $*" >&2; }

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

deb_src_file=/etc/apt/sources.list.d/zenvar-deb-src

has_source_lists() {
    apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null | grep -qx Sources
}

# The files holding the machine's Debian package lists.
debian_list_files() {
    apt-get indextargets --format '$(SOURCESENTRY)' 'Identifier: Packages' 'Origin: Debian' | sed 's/:[0-9]*$//' | sort -u
}

# deb822 stanzas of `file` that carry binary packages, again with "Types: deb-src".
deb_src_stanzas() {
    awk '
        function flush() {
            if (stanza != "" && binary && enabled) { printf "%s%s", separator, stanza; separator = "\n" }
            stanza = ""; binary = 0; enabled = 1
        }
        BEGIN { enabled = 1 }
        /^[ \t]*$/ { flush(); next }
        /^#/ { next }
        /^Types:/ { if ($0 ~ /[ \t]deb([ \t]|$)/) binary = 1; stanza = stanza "Types: deb-src\n"; next }
        /^Enabled:[ \t]*[Nn]o/ { enabled = 0 }
        { stanza = stanza $0 "\n" }
        END { flush() }' "$1"
}

ensure_source_lists() {
    has_source_lists && return

    log "adding $deb_src_file.sources / .list"
    local stanzas="" lines=""

    for file in $(debian_list_files); do
        case "$file" in
            *.sources) stanzas+=$(deb_src_stanzas "$file")$'\n\n' ;;
            *) lines+=$(sed -n 's/^[ \t]*deb[ \t]/deb-src /p' "$file")$'\n' ;;
        esac
    done

    [ -z "${stanzas//$'\n'/}" ] || printf '%s\n' "${stanzas%$'\n\n'}" | "${sudo_cmd[@]}" tee "$deb_src_file.sources" >/dev/null
    [ -z "${lines//$'\n'/}" ] || printf '%s' "$lines" | "${sudo_cmd[@]}" tee "$deb_src_file.list" >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq -o DPkg::Lock::Timeout=600

    if ! has_source_lists; then
        echo "No Debian source package lists could be added (see $deb_src_file.*)" >&2
        exit 1
    fi
}

ensure_source_lists
