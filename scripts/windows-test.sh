#!/usr/bin/env bash
# The Windows build and its tests: Vantor.dll, OvixComCreate.dll and the test
# programs cross-built with MinGW-w64, run under Wine in a fresh prefix on a
# virtual X display. A machine that cannot build or run them fails the run.
source "$(dirname "$0")/common.sh"

VANTOR_WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest
                         wine wine64 wine64-tools libwine-dev xvfb xauth)
ensure_packages "${VANTOR_WINDOWS_PACKAGES[@]}"

fail() {
    echo "windows-test: $*" >&2
    exit 1
}
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres widl wine wineboot wineserver xvfb-run; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done

BUILD_DIR="${VANTOR_WINDOWS_BUILD_DIR:-$VANTOR_ROOT/build/win}"
echo "== Windows build (MinGW-w64)"
# The native build's optimisation without its debug information, which makes the
# cross build half again as long.
configure_and_build "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$VANTOR_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DVANTOR_BUILD_BENCH=OFF -DVANTOR_BUILD_DEMO=OFF
[ -f "$BUILD_DIR/bin/Vantor.dll" ] || fail "Vantor.dll was not built"

echo "== fresh Wine prefix"
export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs: nothing here uses .NET or HTML.
export WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || fail "wineboot could not create the Wine prefix $WINEPREFIX"
wineserver -w
[ -f "$WINEPREFIX/system.reg" ] || fail "the Wine prefix has no registry"

echo "== Windows tests under Wine"
ctest --test-dir "$BUILD_DIR" -N | grep "test_windows" >/dev/null || fail "the Windows test program is not among the tests"
# 24-bit colour: the rubber-band test reads pixels back exactly.
status=0
xvfb-run -a -s "-screen 0 1024x768x24" \
    ctest --test-dir "$BUILD_DIR" -j "$VANTOR_JOBS" --no-tests=error --output-on-failure || status=$?
wineserver -w
[ "$status" -eq 0 ] || fail "Windows tests failed"
