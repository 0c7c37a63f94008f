#!/usr/bin/env bash
# The web page: builds the WebAssembly module (component and host kit) in
# build/web with Debian's Emscripten, installs the page's pinned npm packages
# (npm ci in web/), writes the built-in village as glTF (vantor-scenegen) and
# puts the page together in build/web/site.
#   web.sh          build the module and the page
#   web.sh test     ... then run their tests (ctest in build/web)
#   web.sh serve    ... then serve the page on 127.0.0.1 (PORT, default 8033)
#   web.sh bench    ... then run the benchmark page (web/bench.html) in headless Chromium
source "$(dirname "$0")/common.sh"

ensure_packages "${VANTOR_PACKAGES[@]}"
# npm for the page's packages: Debian's, unless a Node.js of its own brings it.
command -v npm >/dev/null || ensure_packages npm
web="$VANTOR_ROOT/build/web"
site="$web/site"
native="$VANTOR_ROOT/build/release"
demo=""
[ "${1:-}" = test ] && demo="$native/demo/vantor-demo"  # the page's record replays natively
emcmake cmake -S "$VANTOR_ROOT/web/wasm" -B "$web" -G Ninja -DVANTOR_WERROR=ON -DVANTOR_NATIVE_DEMO="$demo" >/dev/null
cmake --build "$web" -j "$VANTOR_JOBS"

(cd "$VANTOR_ROOT/web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)

# The village from the native scene generator, the demo's own scene.
[ -f "$native/build.ninja" ] || cmake -S "$VANTOR_ROOT" -B "$native" -G Ninja "${VANTOR_STRICT[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native" --target vantor-scenegen ${demo:+vantor-demo} -j "$VANTOR_JOBS" >/dev/null
mkdir -p "$site"
if [ ! -f "$site/village.glb" ] || [ "$native/demo/scene/vantor-scenegen" -nt "$site/village.glb" ]; then
    "$native/demo/scene/vantor-scenegen" village "$site/village.glb"
fi
cp "$web/vantor.js" "$web/vantor.wasm" "$VANTOR_ROOT"/web/*.html "$VANTOR_ROOT"/web/*.js "$site/"
ln -sfn "$VANTOR_ROOT/web/node_modules" "$site/node_modules"

case "${1:-}" in
test)
    ctest --test-dir "$web" --output-on-failure
    ;;
bench)
    ensure_packages chromium python3
    python3 "$VANTOR_ROOT/tests/web/bench_in_chromium.py" "$(command -v chromium)" "$site" "$web/bench-profile"
    ;;
serve)
    port="${PORT:-8033}"
    echo "Vantor on the web: http://127.0.0.1:$port/  (Ctrl+C stops)"
    exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
    ;;
esac
