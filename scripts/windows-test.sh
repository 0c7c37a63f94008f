#!/usr/bin/env bash
# The Windows build and its tests: Vantor.dll, OvixComCreate.dll and the test
# programs cross-built with MinGW-w64, run under Wine in a fresh prefix on a
# virtual X display; then the zip that cpack makes of the build, and the guide's
# minimal host (after regsvr32 from the unzipped folder) and its 30-line host on
# the host kit (libvantor-kit.a beside the import library), cross-built against the
# unzipped folder alone and run under Wine (tests/consumer). A machine that cannot build
# or run them fails the run.
source "$(dirname "$0")/common.sh"

VANTOR_WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest
                         wine wine64 wine64-tools libwine-dev xvfb xauth unzip)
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

echo "== Windows zip: the minimal host built against its contents only, run under Wine"
rm -rf "$BUILD_DIR/packages"
(cd "$BUILD_DIR" && cpack -G ZIP >/dev/null) || fail "cpack could not make the zip"
version="$(sed -n 's/^project(Vantor VERSION \([0-9.]*\).*/\1/p' "$VANTOR_ROOT/CMakeLists.txt")"
zip="$BUILD_DIR/packages/Vantor-$version-win64.zip"
[ -f "$zip" ] || fail "no $zip"
kit="$BUILD_DIR/kit"
rm -rf "$kit" "$BUILD_DIR/kit-consumer"
unzip -q "$zip" -d "$kit"
for f in bin/Vantor.dll bin/OvixComCreate.dll bin/vantor.tlb lib/libVantor.dll.a lib/libvantor-kit.a include/vantor/vantor.h \
         include/vantor/kit/CameraHost.h INSTALL.txt; do
    [ -f "$kit/$f" ] || fail "the zip has no $f"
done
cmake -S "$VANTOR_ROOT/tests/consumer" -B "$BUILD_DIR/kit-consumer" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$VANTOR_ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$kit" >/dev/null
cmake --build "$BUILD_DIR/kit-consumer" -j "$VANTOR_JOBS"
status=0
xvfb-run -a -s "-screen 0 1024x768x24" \
    ctest --test-dir "$BUILD_DIR/kit-consumer" --no-tests=error --output-on-failure || status=$?
wineserver -w
[ "$status" -eq 0 ] || fail "the host built from the zip failed under Wine"
