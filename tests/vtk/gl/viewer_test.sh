#!/usr/bin/env bash
# vantor-vtkviewer as a user runs it: each case gives the arguments and the
# display, and expects an exit status, what stderr says (exactly one line for
# a refusal) and a line of stdout. Run on a virtual display (run_on_xvfb.sh):
# its DISPLAY is the good one.
#
#   viewer_test.sh VANTOR_VTKVIEWER
set -uo pipefail
viewer="$1"
good="${DISPLAY:?run it on a display}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A tetrahedron in three formats: two VTK reads itself, one (OFF) only the shared model loading reads.
cat >"$work/tetra.obj" <<'OBJ'
v 0 0 0
v 1 0 0
v 0 1 0
v 0 0 1
f 1 3 2
f 1 2 4
f 1 4 3
f 2 3 4
OBJ
cat >"$work/tetra.off" <<'END_OFF'
OFF
4 4 0
0 0 0
1 0 0
0 1 0
0 0 1
3 0 2 1
3 0 1 3
3 0 3 2
3 1 2 3
END_OFF
printf 'solid broken\n facet normal 0 0 1\n  outer loop\n' >"$work/broken.stl"
echo "not a model" >"$work/notes.txt"

# name | display | expected status | stderr lines (-1: any) | stdout pattern | arguments...
run() {
    local name="$1" display="$2" status="$3" lines="$4" pattern="$5"
    shift 5
    local out err code n
    out="$(env DISPLAY="$display" "$viewer" "$@" 2>"$work/err")"
    code=$?
    err="$(cat "$work/err")"
    n=$(grep -c '' "$work/err")
    if [ "$code" != "$status" ] || { [ "$lines" -ge 0 ] && [ "$n" != "$lines" ]; } ||
        { [ -n "$pattern" ] && ! grep -qE "$pattern" <<<"$out"; }; then
        echo "FAILED  $name: status $code (want $status), $n stderr lines (want $lines)"
        echo "  stderr: $err"
        echo "  stdout: $(head -5 <<<"$out")"
        failures=$((failures + 1))
    else
        echo "ok      $name"
    fi
}

run "no DISPLAY: one line, exit 2"         ""        2 1 ""
run "a DISPLAY nobody serves: one line"    ":59123"  2 1 ""
run "past the last TCP display: one line"  ":65123"  2 1 ""
run "bad --size"                           "$good"   2 1 ""                  --size 10x10
run "unknown option"                       "$good"   2 -1 ""                 --wobble
run "missing file"                         "$good"   1 1 ""                  "$work/none.ply"
run "a file of no model format"            "$good"   1 1 ""                  "$work/notes.txt"
run "a broken STL (VTK's reader)"          "$good"   1 1 ""                  "$work/broken.stl"
run "the built-in scene"                   "$good"   0 0 "^camera start eye 170" --frames 3 --print-camera
run "OBJ through VTK's reader, framed"     "$good"   0 0 "^camera start .*target 0\.5000 0\.5000 0\.5000" --frames 3 --print-camera "$work/tetra.obj"
run "OFF through the model loading"        "$good"   0 0 "^camera start .*target 0\.5000 0\.5000 0\.5000" --frames 3 --print-camera "$work/tetra.off"
# The status line of vantor-demo's view: the renderer's mean time per drawn frame, a
# unit only where the file names one (the village: metres; OBJ and OFF: none).
run "status: the village, in metres"       "$good"   0 0 "^status perspective  distance [0-9]+ m  walk  [0-9]+\.[0-9] ms per frame  views 0/0$" --frames 3 --print-camera
run "status: OBJ, no unit"                 "$good"   0 0 "^status perspective  distance 2\.26  walk  [0-9]+\.[0-9] ms per frame  views 0/0$" --frames 3 --print-camera "$work/tetra.obj"
run "status: OFF, no unit"                 "$good"   0 0 "^status perspective  distance 2\.26  walk  [0-9]+\.[0-9] ms per frame  views 0/0$" --frames 3 --print-camera "$work/tetra.off"
run "status: orthographic, idle first"     "$good"   0 0 "^status orthographic  distance [0-9.]+  walk  idle  views 0/0$" --frames 3 --print-camera --ortho "$work/tetra.obj"
run "orthographic, z up"                   "$good"   0 0 "^camera end"      --frames 3 --print-camera --ortho --up z "$work/tetra.obj"
run "help"                                 ""        0 0 "double-click|Double"  --help

# Left alone, the window's status line gives the time of its first frames, then says
# idle and stays so (a second without another line): the viewer's own timer redraws
# the line alone (the style, which would take it for a frame of its clock and draw on,
# never sees that timer).
env DISPLAY="$good" "$viewer" --print-camera >"$work/live.log" 2>&1 &
pid=$!
idle=0
for _ in $(seq 1 800); do
    if grep -q " ms per frame" "$work/live.log" &&
        tail -n 1 "$work/live.log" | grep -q "^status perspective  distance [0-9]* m  walk  idle  views 0/0$"; then
        n=$(grep -c '' "$work/live.log")
        sleep 1
        if [ "$(grep -c '' "$work/live.log")" = "$n" ]; then
            idle=1
            break
        fi
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
if [ "$idle" = 1 ]; then
    echo "ok      interactive: ms per frame, then idle"
else
    echo "FAILED  interactive: ms per frame, then idle"
    echo "  stdout: $(head -8 "$work/live.log")"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
