#!/usr/bin/env bash
# The host kit as a host sees it, on Linux: installs a build (default
# build/release, built if needed) into a fresh prefix, moves the prefix, and
# checks that nothing in it names the old place; builds tests/consumer against
# the moved prefix with CMAKE_PREFIX_PATH only and runs its tests (register with
# the installed vantor-regsvr, create by CLSID and ProgID, orbit and zoom,
# release, unregister); builds the guide's minimal host with pkg-config only and
# runs the same checks; builds the 30-line kit host with pkg-config only and runs
# it; builds the VTK application of tests/vtk/consumer with
# find_package(Vantor COMPONENTS vtk) and the OpenSceneGraph application of
# tests/osg/consumer with find_package(Vantor COMPONENTS osg) and runs them on
# a virtual display; then
# makes the Debian packages and builds both consumers against their unpacked
# contents.
#
#   ./scripts/consumer-test.sh [BUILD_DIR]
source "$(dirname "$0")/common.sh"

ensure_packages "${VANTOR_PACKAGES[@]}" pkg-config dpkg-dev file
# The VTK and OSG applications render with Mesa's software OpenGL on a virtual display.
ensure_packages xvfb libgl1-mesa-dri

fail() {
    echo "consumer-test: $*" >&2
    exit 1
}

build="${1:-$VANTOR_ROOT/build/release}"
if [ $# -eq 0 ]; then
    configure_and_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
build="$(cd "$build" && pwd)"
work="$build/consumer"
rm -rf "$work"
mkdir -p "$work"
# Nothing may come from the build tree or the caller's environment.
unset LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH

echo "== install into a fresh prefix, then move it"
cmake --install "$build" --prefix "$work/first-prefix" >/dev/null
mv "$work/first-prefix" "$work/moved"
prefix="$work/moved"
# The debug files name the sources they came from, as they should.
if grep -rlF -e "$work/first-prefix" -e "$build" --exclude='*.debug' "$prefix"; then
    fail "the installed files above name the install prefix or the build tree"
fi

echo "== CMake: find_package(Vantor) from the moved prefix"
cmake -S "$VANTOR_ROOT/tests/consumer" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-build" -j "$VANTOR_JOBS"
ctest --test-dir "$work/cmake-build" --output-on-failure --no-tests=error

echo "== pkg-config: the minimal host from vantor.pc alone"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[ "$(pkg-config --modversion vantor)" = "$(sed -n 's/^project(Vantor VERSION \([0-9.]*\).*/\1/p' "$VANTOR_ROOT/CMakeLists.txt")" ] ||
    fail "vantor.pc has another version than the project"
examples="$VANTOR_ROOT/docs/examples"
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -o "$work/minimal_host_pc" \
    "$examples/minimal_host.cpp" "$examples/minimal_host_linux.cpp" \
    $(pkg-config --cflags --libs vantor) -Wl,-rpath,"$(pkg-config --variable=libdir vantor)"
cmake -DREGSVR="$prefix/bin/vantor-regsvr" -DHOST="$work/minimal_host_pc" -DLIBRARY="$prefix/lib/libvantor.so" \
      -DREGISTRY="$work/pc-registry.reg" -P "$VANTOR_ROOT/tests/consumer/RunHost.cmake" >/dev/null
echo "== pkg-config: the 30-line kit host from vantor-kit.pc (and the component)"
[ "$(pkg-config --modversion vantor-kit)" = "$(pkg-config --modversion vantor)" ] || fail "vantor-kit.pc and vantor.pc differ in version"
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -o "$work/kit_host_pc" "$examples/kit_host.cpp" \
    $(pkg-config --cflags --libs vantor-kit) -lvantor -Wl,-rpath,"$(pkg-config --variable=libdir vantor-kit)"
VANTOR_REGISTRY="$work/kit-unused.reg" "$work/kit_host_pc" || fail "the kit host built with pkg-config failed"
unset PKG_CONFIG_PATH

# The VTK consumer, when the build has the VTK style.
vtk_consumer() {
    local root="$1" dir="$2"
    cmake -S "$VANTOR_ROOT/tests/vtk/consumer" -B "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$root" >/dev/null
    cmake --build "$dir" -j "$VANTOR_JOBS"
    ctest --test-dir "$dir" --output-on-failure --no-tests=error
}
have_vtk=0
[ -f "$prefix/lib/cmake/Vantor/VantorVtkTargets.cmake" ] && have_vtk=1
if [ "$have_vtk" = 1 ]; then
    echo "== VTK: find_package(Vantor COMPONENTS vtk) from the moved prefix, the style in one line"
    vtk_consumer "$prefix" "$work/vtk-build"
fi

# The OpenSceneGraph consumer, when the build has the manipulator.
osg_consumer() {
    local root="$1" dir="$2"
    cmake -S "$VANTOR_ROOT/tests/osg/consumer" -B "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$root" >/dev/null
    cmake --build "$dir" -j "$VANTOR_JOBS"
    ctest --test-dir "$dir" --output-on-failure --no-tests=error
}
have_osg=0
[ -f "$prefix/lib/cmake/Vantor/VantorOsgTargets.cmake" ] && have_osg=1
if [ "$have_osg" = 1 ]; then
    echo "== OSG: find_package(Vantor COMPONENTS osg) from the moved prefix, the manipulator in one line"
    osg_consumer "$prefix" "$work/osg-build"
fi

echo "== Debian packages"
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack failed"
mkdir -p "$work/deb-root"
for deb in "$build"/packages/libvantor_*.deb "$build"/packages/libvantor-dev_*.deb "$build"/packages/libvantor-dbg_*.deb; do
    [ -f "$deb" ] || fail "no package $deb"
    dpkg-deb -x "$deb" "$work/deb-root"
    echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
done
cmake -S "$VANTOR_ROOT/tests/consumer" -B "$work/deb-build" -G Ninja -DCMAKE_PREFIX_PATH="$work/deb-root/usr" >/dev/null
cmake --build "$work/deb-build" -j "$VANTOR_JOBS"
ctest --test-dir "$work/deb-build" --output-on-failure --no-tests=error
if [ "$have_vtk" = 1 ]; then
    deb="$(ls "$build"/packages/libvantor-vtk-dev_*.deb 2>/dev/null | head -1)"
    [ -n "$deb" ] || fail "no package libvantor-vtk-dev"
    dpkg-deb -x "$deb" "$work/deb-root"
    echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
    echo "== VTK: the style from the Debian packages"
    vtk_consumer "$work/deb-root/usr" "$work/vtk-deb-build"
fi
if [ "$have_osg" = 1 ]; then
    deb="$(ls "$build"/packages/libvantor-osg-dev_*.deb 2>/dev/null | head -1)"
    [ -n "$deb" ] || fail "no package libvantor-osg-dev"
    dpkg-deb -x "$deb" "$work/deb-root"
    echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
    echo "== OSG: the manipulator from the Debian packages"
    osg_consumer "$work/deb-root/usr" "$work/osg-deb-build"
fi

echo "== the host kit works from an installed tree and from the packages"
