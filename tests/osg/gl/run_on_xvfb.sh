#!/usr/bin/env bash
# Runs a program on a virtual X display of its own. Xvfb picks a free display
# number itself (-displayfd), so test programs started in parallel never race
# for one as xvfb-run -a can (its check and its start are two steps). -noreset:
# an X server resets when its last client leaves and refuses connections
# meanwhile, which would fail a test that opens its window just then.
set -euo pipefail
dir="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
mkfifo "$dir/fd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/fd" 2>"$dir/xvfb.log" &
pid=$!
if ! read -r -t 20 num <"$dir/fd"; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$num" "$@"
