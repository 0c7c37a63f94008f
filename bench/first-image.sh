#!/usr/bin/env bash
# First image of a large model, as whole processes on one X server (Xvfb):
# `vantor-demo view FILE --first-frame` (and on the PLY `vantor-osgviewer
# --frames 1`; bench/osg-first-frame.sh measures it in full) beside f3d (VTK) on the same binary glTF and PLY of a generated city,
# each from start to exit with its image shown or written. Prints the median
# of the runs, f3d's time over the demo's (above 1: the demo is faster), the
# machine's load and the peak memory of each process.
#
#   bench/first-image.sh [MILLIONS_OF_TRIANGLES (default 10)] [RUNS (default 3)]
#
# Installs f3d and Xvfb here (the test command does not need them); builds
# Release into build/first-image (or $VANTOR_FIRST_IMAGE_BUILD). The models are written to $TMPDIR once.
source "$(dirname "$0")/../scripts/common.sh"
source "$(dirname "$0")/whole-process.sh"

ensure_packages "${VANTOR_PACKAGES[@]}" f3d xvfb xauth time

millions="${1:-10}"
runs="${2:-3}"
case "$millions$runs" in *[!0-9]*) echo "usage: $0 [MILLIONS] [RUNS]" >&2; exit 2 ;; esac

build="${VANTOR_FIRST_IMAGE_BUILD:-$VANTOR_ROOT/build/first-image}"
configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_TESTS=OFF
demo="$build/demo/vantor-demo"
osg="$build/adapters/osg/vantor-osgviewer"
[ -x "$osg" ] || osg="$(find "$build" -name vantor-osgviewer -type f -perm -u+x | head -n 1)"

work="${TMPDIR:-/tmp}"
files=()
for ext in glb ply; do
    f="$work/vantor-first-image-city-${millions}M.$ext"
    [ -s "$f" ] || "$build/demo/scene/vantor-scenegen" city --triangles "${millions}M" "$f" >/dev/null
    files+=("$f")
done

start_xvfb
trap 'kill "$xvfb" 2>/dev/null' EXIT
out="$(mktemp -d)"

median() { sort -n -k1,1 "$1" | awk '{ t[NR] = $1; m[NR] = $2 } END { i = int((NR + 1) / 2); printf "%.2f %d", t[i], m[i] / 1024 }'; }

echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== first image at 640 x 480, median of $runs runs (seconds, peak MB)"
for f in "${files[@]}"; do
    tag="$(basename "$f")"
    rm -f "$out"/*.times
    for _ in $(seq "$runs"); do
        # Alternating, so that neither always runs on a warmer cache.
        run vantor "$demo" view "$f" --size 640x480 --first-frame || exit 1
        run f3d f3d --dry-run --resolution 640,480 --output "$out/f3d.png" "$f" || exit 1
    done
    read -r tv mv <<<"$(median "$out/vantor.times")"
    read -r tf mf <<<"$(median "$out/f3d.times")"
    ratio="$(awk -v a="$tf" -v b="$tv" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
    printf '%-40s vantor-demo %6.2f s %6d MB   f3d %6.2f s %6d MB   f3d / vantor-demo %s\n' "$tag" "$tv" "$mv" "$tf" "$mf" "$ratio"
    if [ -n "$osg" ] && [ -x "$osg" ] && [ "${f##*.}" = ply ]; then
        rm -f "$out/osg.times"
        run osg timeout 600 "$osg" --size 640x480 --frames 1 "$f" || true
        [ -s "$out/osg.times" ] && read -r to mo <<<"$(median "$out/osg.times")" &&
            printf '%-40s vantor-osgviewer %6.2f s %6d MB   over vantor-demo %.2f x time\n' "$tag" "$to" "$mo" \
                "$(awk -v a="$to" -v b="$tv" 'BEGIN { printf "%.2f", a / b }')"
    fi
done
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$out"
