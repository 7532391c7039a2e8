#!/usr/bin/env bash
# Dry-runs every variant of every framework fix (cmake/juce-fixes/<fix>.<version>.patch) against the
# JUCE trees given, without building anything:
#
#   scripts/check-juce-patches.sh /path/to/JUCE [/path/to/another/JUCE ...]
#
# A tree is a JUCE source tree (with modules/) or a modules folder itself (Debian's:
# /usr/share/juce/modules). For each tree the variant that the build would choose for its version
# (the highest variant not above it) must apply exactly, as configure applies it; a variant
# <fix>.<version>.upstream says the framework mends the fault itself from that version on, and
# nothing is applied. Exit status 1 when a patch does not apply, or when no variant serves a tree's
# version.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 /path/to/JUCE [...]   (JUCE source trees, or their modules/ folders)" >&2
    exit 2
fi

fixes_dir="$(cd "$(dirname "$0")/.." && pwd)/cmake/juce-fixes"
mapfile -t fixes < <(ls "$fixes_dir"/*.patch "$fixes_dir"/*.upstream 2>/dev/null | sed -E 's#.*/##; s#\.[0-9][0-9.]*\.(patch|upstream)$##' | sort -u)
failures=0

modules_folder_of() {
    if [ -f "$1/modules/juce_core/juce_core.h" ]; then echo "$1/modules"
    elif [ -f "$1/juce_core/juce_core.h" ]; then echo "$1"
    else return 1
    fi
}

juce_version_of() {
    sed -n 's/^[[:space:]]*version:[[:space:]]*\([0-9.]*\).*/\1/p' "$1/juce_core/juce_core.h" | head -n 1
}

# The variant of fix $1 that serves version $2, as cmake/ZenvarJuceFixes.cmake chooses it.
variant_for() {
    local fix=$1 version=$2 chosen="" variant_version
    # Variants in version order (not name order): the last one not above the version wins.
    while read -r variant_version; do
        if [ "$(printf '%s\n%s\n' "$variant_version" "$version" | sort -V | head -n 1)" = "$variant_version" ]; then
            chosen=$(ls "$fixes_dir/$fix.$variant_version".* | head -n 1)
        fi
    done < <(ls "$fixes_dir/$fix".*.patch "$fixes_dir/$fix".*.upstream 2>/dev/null | sed -E "s#^$fixes_dir/$fix\.##; s#\.(patch|upstream)\$##" | sort -V)
    echo "$chosen"
}

# Applies $1 to LF copies of the files it changes from modules folder $2, as configure does (the
# framework's own files may have CRLF line endings).
applies_to() {
    local patch_file=$1 modules=$2 scratch relative
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' RETURN
    while read -r relative; do
        [ -f "$modules/$relative" ] || { echo "$relative: not in this tree"; return 1; }
        mkdir -p "$scratch/$(dirname "$relative")"
        sed 's/\r$//' "$modules/$relative" > "$scratch/$relative"
    done < <(sed -n 's#^+++ b/\([^\t]*\).*#\1#p' "$patch_file" | sort -u)
    patch -p1 -N -t -F 0 --dry-run -d "$scratch" -i "$patch_file" 2>&1
}

for tree in "$@"; do
    if ! modules=$(modules_folder_of "$tree"); then
        echo "$tree: not a JUCE tree (no modules/juce_core/juce_core.h)" >&2
        failures=$((failures + 1))
        continue
    fi

    version=$(juce_version_of "$modules")
    for fix in "${fixes[@]}"; do
        variant=$(variant_for "$fix" "$version")
        if [ -z "$variant" ]; then
            echo "FAIL JUCE $version ($tree): no variant of $fix serves it"
            failures=$((failures + 1))
        elif [[ $variant == *.upstream ]]; then
            echo "ok   JUCE $version ($tree): $fix mended by the framework itself ($(basename "$variant"))"
        elif output=$(applies_to "$variant" "$modules"); then
            echo "ok   JUCE $version ($tree): $(basename "$variant")"
        else
            echo "FAIL JUCE $version ($tree): $(basename "$variant") does not apply exactly:"
            echo "$output" | sed 's/^/     /'
            failures=$((failures + 1))
        fi
    done
done

[ "$failures" -eq 0 ]
