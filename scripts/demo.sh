#!/usr/bin/env bash
# Builds Vantor and runs the example host.
source "$(dirname "$0")/common.sh"

ensure_packages "${VANTOR_PACKAGES[@]}"
configure_and_build "$VANTOR_ROOT/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
"$VANTOR_ROOT/build/release/demo/vantor-example-host" "$@"
