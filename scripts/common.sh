# Shared set-up for the README's commands: installs what is missing, configures and builds.
set -euo pipefail

VANTOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VANTOR_JOBS="${VANTOR_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Debian packages the build and tests need. Each stage may add its own before calling ensure_packages.
VANTOR_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libsdl2-dev libwebp-dev libassimp-dev)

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
