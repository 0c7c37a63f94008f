#!/usr/bin/env bash
# Builds Vantor and runs the demo: without arguments, the tour of everything the
# component does, written to build/tour (open build/tour/index.html); otherwise
# vantor-demo with the arguments given (for example: view, or tour --steps seek);
# web: the page with the WebAssembly build, served on 127.0.0.1 (scripts/web.sh).
source "$(dirname "$0")/common.sh"

if [ "${1:-}" = web ]; then
    exec bash "$VANTOR_ROOT/scripts/web.sh" serve
fi

ensure_packages "${VANTOR_PACKAGES[@]}"
configure_and_build "$VANTOR_ROOT/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -eq 0 ]; then
    set -- tour --out "$VANTOR_ROOT/build/tour"
fi
exec "$VANTOR_ROOT/build/release/demo/vantor-demo" "$@"
