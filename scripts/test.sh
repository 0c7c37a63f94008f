#!/usr/bin/env bash
# Builds and runs every test: a normal build, the host kit installed and used
# by a separate host project (scripts/consumer-test.sh), the WebAssembly module
# under Node (scripts/web.sh), then an AddressSanitizer +
# UndefinedBehaviorSanitizer build (leaks fail the run), the fuzzer over its
# corpus plus new runs (20000 runs in all), every native test program under Valgrind's
# memcheck, then the Windows build with its tests under Wine and a host built
# from its zip. Any failure fails the run.
source "$(dirname "$0")/common.sh"

ensure_packages "${VANTOR_PACKAGES[@]}"
# The demo's window test drives it on a virtual display; its page test opens the tour in Chromium.
ensure_packages xvfb xauth xdotool imagemagick chromium python3
# The OpenSceneGraph host's tests on Mesa's software OpenGL.
ensure_packages libgl1-mesa-dri
# Real model files of the formats the viewers read, for the model and viewer tests.
ensure_packages assimp-testmodels

echo "== native build and tests"
configure_and_build "$VANTOR_ROOT/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$VANTOR_ROOT/build/release" -j "$VANTOR_JOBS" --output-on-failure

bash "$VANTOR_ROOT/scripts/consumer-test.sh" "$VANTOR_ROOT/build/release"

echo "== WebAssembly module and its tests"
bash "$VANTOR_ROOT/scripts/web.sh" test

echo "== sanitizer build and tests"
configure_and_build "$VANTOR_ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DVANTOR_SANITIZE=ON -DVANTOR_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$VANTOR_ROOT/build/asan" -j "$VANTOR_JOBS" --output-on-failure

echo "== fuzzer: replay the corpus, then a short exploration"
# clang-14 and its sanitizer runtime (libFuzzer comes with it). New inputs go
# to a scratch directory; fuzz/corpus stays as committed.
ensure_packages clang-14 libclang-rt-14-dev
cmake -S "$VANTOR_ROOT" -B "$VANTOR_ROOT/build/fuzz" -G Ninja "${VANTOR_STRICT[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DVANTOR_BUILD_FUZZ=ON \
    -DVANTOR_BUILD_TESTS=OFF -DVANTOR_BUILD_BENCH=OFF -DVANTOR_BUILD_DEMO=OFF >/dev/null
cmake --build "$VANTOR_ROOT/build/fuzz" --target vantor_fuzz -j "$VANTOR_JOBS"
rm -rf "$VANTOR_ROOT/build/fuzz/new-inputs"
mkdir -p "$VANTOR_ROOT/build/fuzz/new-inputs"
(cd "$VANTOR_ROOT/build/fuzz" &&
    ./fuzz/vantor_fuzz -runs=20000 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        new-inputs "$VANTOR_ROOT/fuzz/corpus")

echo "== valgrind memcheck over the native test programs"
bash "$VANTOR_ROOT/scripts/valgrind.sh" "$VANTOR_ROOT/build/release"

bash "$VANTOR_ROOT/scripts/windows-test.sh"

echo "== all tests passed"
