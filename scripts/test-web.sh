#!/usr/bin/env bash
# Tests that the WebAssembly engine splits into the very bands the native engine does: builds the
# module (scripts/build-web.sh), builds and runs zenvar-web-fixtures in the native build folder
# (inputs and the native bands of a few cases), and runs the same cases through the module in
# Node.js (tests/web/compare-bands.js), which fails at the first bit that differs. Then the
# listening page (build-web/page) in headless Chromium (tests/web/browser-test.py): its worklet and
# its offline render against the same native bands, and its controls from mouse and keyboard.
#
#   bash scripts/test-web.sh
#
# ZENVAR_BUILD_DIR chooses the native build folder (configured here when it has not been),
# ZENVAR_WEB_BUILD_DIR the WebAssembly one, ZENVAR_WEB_SCREENSHOT where the page's screenshot goes
# (default <WebAssembly build folder>/web-page.png; docs/web-page.png to refresh the README's).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/shared.sh
export ZENVAR_STAGE=web

build_dir=${ZENVAR_BUILD_DIR:-build}
web_build_dir=${ZENVAR_WEB_BUILD_DIR:-build-web}

# The page takes its demonstration file from this native build's zenvar-split when it has one.
ZENVAR_BUILD_DIR=$build_dir bash scripts/build-web.sh

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    step "configure" cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DZENVAR_BUILD_TESTS=ON -DZENVAR_BUILD_TOOLS=ON -DZENVAR_BUILD_BENCHMARKS=OFF -DZENVAR_WERROR=ON
fi
step "native fixtures build" cmake --build "$build_dir" -j "$jobs" --target zenvar-web-fixtures

fixtures=$web_build_dir/fixtures
rm -rf "$fixtures"
mkdir -p "$fixtures"
step "native bands" "$build_dir/tests/web/zenvar-web-fixtures" "$fixtures"

# Emscripten 3.1.6's module would fetch its .wasm through Node's fetch() rather than read the file.
step "WebAssembly bands" node --no-experimental-fetch tests/web/compare-bands.js "$web_build_dir/zenvar-engine.js" "$fixtures"

# Debian's Selenium belongs to Debian's Python, whichever python3 comes first on the PATH.
step "browser" /usr/bin/python3 tests/web/browser-test.py "$web_build_dir/page" "$fixtures" \
    "${ZENVAR_WEB_SCREENSHOT:-$web_build_dir/web-page.png}"
