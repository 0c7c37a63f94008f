#!/usr/bin/env bash
# Builds and runs every test: a normal build, then an AddressSanitizer +
# UndefinedBehaviorSanitizer build (leaks fail the run), then the Windows build
# with its tests under Wine. Any failure fails the run.
source "$(dirname "$0")/common.sh"

ensure_packages "${VANTOR_PACKAGES[@]}"
# The demo's window test drives it on a virtual display.
ensure_packages xvfb xdotool imagemagick

echo "== native build and tests"
configure_and_build "$VANTOR_ROOT/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$VANTOR_ROOT/build/release" -j "$VANTOR_JOBS" --output-on-failure

echo "== sanitizer build and tests"
configure_and_build "$VANTOR_ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DVANTOR_SANITIZE=ON -DVANTOR_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$VANTOR_ROOT/build/asan" -j "$VANTOR_JOBS" --output-on-failure

bash "$VANTOR_ROOT/scripts/windows-test.sh"

echo "== all tests passed"
