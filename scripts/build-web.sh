#!/usr/bin/env bash
# Compiles the engine's band splitter and its C interface (web/engine/) to WebAssembly with
# Emscripten, from the same engine sources as the plug-in:
#
#   bash scripts/build-web.sh   -> build-web/zenvar-engine.js and build-web/zenvar-engine.wasm,
#                                  and the listening page in build-web/page/ (from web/)
#
# The module is a factory, createZenvarEngine(), for browsers and Node.js (which needs
# --no-experimental-fetch with this Emscripten, or it fetches the .wasm instead of reading it).
# The first run installs Emscripten (scripts/install-dependencies.sh web). ZENVAR_WEB_BUILD_DIR
# chooses the build folder, ZENVAR_CACHE_DIR the cache folder (default ~/.cache/zenvar), and
# ZENVAR_BUILD_DIR the native build folder whose zenvar-split writes the page's demonstration file.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/shared.sh
export ZENVAR_STAGE=web

bash scripts/install-dependencies.sh web

build_dir=${ZENVAR_WEB_BUILD_DIR:-build-web}
mkdir -p "$build_dir"

# Debian's Emscripten finds its JavaScript optimiser's parser (acorn) only on Debian's Node path.
export NODE_PATH=/usr/share/nodejs
# Debian ships the system libraries prebuilt in a frozen, read-only cache. Ours lives in the
# project's cache folder (ZENVAR_CACHE_DIR, or EM_CACHE itself) and starts as links to those files,
# so nothing is rebuilt and nothing is written beside Debian's.
export EM_CACHE=${EM_CACHE:-${ZENVAR_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zenvar}/emscripten}
if [ ! -e "$EM_CACHE/sysroot_install.stamp" ]; then
    rm -rf "$EM_CACHE.partial"
    mkdir -p "$(dirname "$EM_CACHE")"
    cp -rs /usr/share/emscripten/cache "$EM_CACHE.partial"
    rm -f "$EM_CACHE.partial/cache.lock"
    rm -rf "$EM_CACHE"
    mv "$EM_CACHE.partial" "$EM_CACHE"
fi

# What the band splitter needs of engine/CMakeLists.txt's sources: not the spectrum feed (KISS FFT)
# nor the saved-state codec.
sources=(
    engine/vector/Float4.cpp
    engine/vector/LaneWidth.cpp
    engine/design/CrossoverFilter.cpp
    engine/design/DesignBatch.cpp
    engine/design/FilterSection.cpp
    engine/tree/BandTree.cpp
    engine/splitter/BandSplitter.cpp
    engine/splitter/LinearRamp.cpp
    engine/parameters/CrossoverParameters.cpp
    web/engine/WebSplitter.cpp
    web/engine/HeapCalls.cpp
)

# The engine's own floating-point settings (engine/CMakeLists.txt): no fused multiply-add, no
# fast-math, so the bands are those of the native build. Float4 becomes 128-bit WebAssembly SIMD;
# the eight-lane paths exist on x86-64 only (Float8.h), so the splitter runs four lanes here.
compile_flags=(-std=c++17 -O3 -msimd128 -ffp-contract=off -fno-fast-math -I. -Wall -Wextra -Werror)

# A factory function rather than a global module; the heap does not grow, so views of it taken by
# the caller stay valid.
link_flags=(
    -sMODULARIZE=1 -sEXPORT_NAME=createZenvarEngine
    -sEXPORTED_FUNCTIONS=_malloc,_free
    -sENVIRONMENT=web,worker,node
    -sFILESYSTEM=0
)

step "emcc" nice -n 19 em++ "${compile_flags[@]}" "${sources[@]}" "${link_flags[@]}" -o "$build_dir/zenvar-engine.js"

echo "WebAssembly engine: $build_dir/zenvar-engine.js, $build_dir/zenvar-engine.wasm"

# The page: static files only. The worklet's global scope can load no second script, so its file
# is the module's factory followed by the processor.
page_dir=$build_dir/page
rm -rf "$page_dir"
mkdir -p "$page_dir"
cp web/index.html web/app.js web/style.css "$build_dir/zenvar-engine.js" "$build_dir/zenvar-engine.wasm" \
   resources/Manrope-Regular.ttf resources/Manrope-OFL.txt "$page_dir/"
cat "$build_dir/zenvar-engine.js" web/zenvar-worklet.js > "$page_dir/zenvar-worklet.js"

# The demonstration signal is the one zenvar-split writes; without a native build the page says
# there is none and plays only the listener's files.
split=${ZENVAR_BUILD_DIR:-build}/tools/zenvar-split
if [ -x "$split" ]; then
    "$split" --make-demo "$page_dir/demo.wav" > /dev/null
else
    echo "No $split: the page is built without its demonstration file (build it with scripts/run.sh)."
fi
echo "Listening page: $page_dir/index.html"
