# Shared set-up for the README's commands: installs what is missing, configures and builds.
set -euo pipefail

VANTOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VANTOR_JOBS="${VANTOR_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# The Debian packages of the whole strict build, which both README commands
# install (demo.sh, test.sh): what the build itself needs, and every package a
# vantor_optional call in the CMake files names (cmake/VantorOptional.cmake),
# since VANTOR_REQUIRE_ALL turns each missing one into a configure error.
# A new dependency goes into its vantor_optional call and here; the test
# packages_listed fails when the configure requires a package missing here.
# What only the test command's stages run (Xvfb, Chromium, clang, Valgrind,
# Wine...) stays in those stages.
VANTOR_PACKAGES=(
    # the build itself
    cmake ninja-build g++ pkg-config
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # vantor-demo: images, the window, the animated tour, model files
    libpng-dev libsdl2-dev libwebp-dev libassimp-dev
    # the demo renderer's levels of detail
    libmeshoptimizer-dev
    # the OpenSceneGraph host and vantor-osgviewer, which also calls OpenGL itself
    libopenscenegraph-dev libgl-dev
    # the VTK interactor style and vantor-vtkviewer
    libvtk9-dev
    # the WebAssembly module and the web page (scripts/web.sh; Node is Emscripten's)
    emscripten
)

ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build BUILD_DIR [cmake options...]
# Warnings are errors here, and a part whose package is missing fails the
# configure instead of being left out, so these commands build everything.
VANTOR_STRICT=(-DVANTOR_WERROR=ON -DVANTOR_REQUIRE_ALL=ON)
configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$VANTOR_ROOT" -B "$dir" -G Ninja "${VANTOR_STRICT[@]}" "$@" >/dev/null
    cmake --build "$dir" -j "$VANTOR_JOBS"
}
