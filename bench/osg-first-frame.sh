#!/usr/bin/env bash
# vantor-osgviewer's start-up as whole processes: from the start to its first
# frame (`--frames 1`) on generated cities of 1 M and 10 M triangles, binary PLY
# and binary glTF, beside `vantor-demo view FILE --first-frame` on the same
# file, both at 640 x 480 on one Xvfb with Mesa's llvmpipe. Prints the median
# of the runs (alternating, so that neither always runs on a warmer cache):
# each process's time from start to exit and its peak memory, the viewer's own
# time to its first frame and where it went (reading, conversion to OSG
# geometry with KdTrees, the first frame), and the viewer over the demo.
#
#   bench/osg-first-frame.sh [MILLIONS... (default 1 10)] [--runs N (default 3)]
#
# Builds Release into build/first-image (shared with bench/first-image.sh), or
# uses $VANTOR_FIRST_IMAGE_BUILD as it is when that build has both programs.
# The models are written to $TMPDIR once.
source "$(dirname "$0")/../scripts/common.sh"
source "$(dirname "$0")/whole-process.sh"

ensure_packages "${VANTOR_PACKAGES[@]}" xvfb xauth x11-utils time

runs=3
sizes=()
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs="${2:-}"; shift 2 ;;
    *) sizes+=("$1"); shift ;;
    esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(1 10)
case "${sizes[*]}$runs" in *[!0-9\ ]*|"") echo "usage: $0 [MILLIONS...] [--runs N]" >&2; exit 2 ;; esac

build="${VANTOR_FIRST_IMAGE_BUILD:-$VANTOR_ROOT/build/first-image}"
# A build named by VANTOR_FIRST_IMAGE_BUILD that has both programs is used as it is.
if [ -z "${VANTOR_FIRST_IMAGE_BUILD:-}" ] || [ ! -x "$build/demo/vantor-demo" ] || [ ! -x "$build/adapters/osg/vantor-osgviewer" ]; then
    configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_TESTS=OFF
fi
demo="$build/demo/vantor-demo"
osg="$build/adapters/osg/vantor-osgviewer"
[ -x "$osg" ] || { echo "no vantor-osgviewer in $build (is OpenSceneGraph installed?)" >&2; exit 1; }

work="${TMPDIR:-/tmp}"
files=()
for m in "${sizes[@]}"; do
    for ext in ply glb; do
        f="$work/vantor-first-image-city-${m}M.$ext"
        [ -s "$f" ] || "$build/demo/scene/vantor-scenegen" city --triangles "${m}M" "$f" >/dev/null
        files+=("$f")
    done
done

out="$(mktemp -d)"
start_xvfb
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$out"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1

# The median line of a file of "seconds ..." lines.
median() { sort -n -k1,1 "$1" | awk '{ l[NR] = $0 } END { print l[int((NR + 1) / 2)] }'; }

echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== start to first frame at 640 x 480, median of $runs runs (whole process: seconds, peak MB)"
for f in "${files[@]}"; do
    rm -f "$out"/*.times
    for _ in $(seq "$runs"); do
        run demo "$demo" view "$f" --size 640x480 --first-frame || exit 1
        run osg "$osg" --size 640x480 --frames 1 --print-camera "$f" || exit 1
        # The viewer's own times from its start: first frame, read, converted.
        echo "$(sed -n 's/^first frame after \([0-9.]*\) s$/\1/p' "$out/osg.log")" \
            "$(sed -n 's/.*read by \([0-9.]*\) s, OSG geometry by \([0-9.]*\) s$/\1 \2/p' "$out/osg.log" | tail -n 1)" >>"$out/osg-phases.times"
    done
    read -r td md <<<"$(median "$out/demo.times")"
    read -r to mo <<<"$(median "$out/osg.times")"
    read -r ff rd cv <<<"$(median "$out/osg-phases.times")"
    printf '%-36s vantor-demo %6.2f s %6d MB   vantor-osgviewer %6.2f s %6d MB   ratio %.2f time %.2f memory\n' \
        "$(basename "$f")" "$td" $((md / 1024)) "$to" $((mo / 1024)) \
        "$(awk -v a="$to" -v b="$td" 'BEGIN { print a / b }')" "$(awk -v a="$mo" -v b="$md" 'BEGIN { print a / b }')"
    printf '%-36s   vantor-osgviewer: read by %s s, OSG geometry by %s s, first frame after %s s\n' "" "$rd" "$cv" "$ff"
done
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
