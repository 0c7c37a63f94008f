#!/usr/bin/env bash
# Run by ViewTest inside xvfb-run: starts "vantor-demo view", drags across it
# with the mouse, presses keys, takes screenshots of its window, and closes it
# with Escape. Arguments: the vantor-demo program and a folder for the results
# (view.log: the program's output; before.png, dragged.png, aligned.png,
# help.png, ortho.png).
set -u
demo="$1"
out="$2"

"$demo" view --size 320x240 --print-camera >"$out/view.log" 2>&1 &
pid=$!

# Waits until the log holds n lines matching a pattern (about 40 s at most: the
# sanitizers' build on a busy machine takes its time to start).
wait_for() {
    local pattern="$1" n="$2" i
    for i in $(seq 1 800); do
        [ "$(grep -c -- "$pattern" "$out/view.log")" -ge "$n" ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

fail() {
    echo "view_under_xvfb: $1"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 3
}

wait_for "camera start" 1 || fail "the program did not start"
wid=""
for i in $(seq 1 100); do
    wid=$(xdotool search --name "Vantor demo" 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    sleep 0.05
done
[ -n "$wid" ] || fail "no window named Vantor demo"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
# Nothing moves: the status line turns to idle.
wait_for "^status .* idle" 1 || fail "the status line never said idle"
import -window "$wid" "$out/before.png" || fail "no screenshot"

# A drag to the right and a little down: an orbit.
xdotool mousemove --window "$wid" 100 120 mousedown 1
for i in $(seq 1 12); do
    xdotool mousemove_relative -- 8 1
    sleep 0.02
done
xdotool mouseup 1
wait_for "camera drag" 1 || fail "the drag did not reach the program"
sleep 0.3
import -window "$wid" "$out/dragged.png" || fail "no screenshot"

# Key 3: align the view to +Z (animated).
xdotool key 3
wait_for "camera key" 1 || fail "the key did not reach the program"
sleep 0.3
import -window "$wid" "$out/aligned.png" || fail "no screenshot"

# H: the help overlay, drawn in the window; H again hides it.
xdotool key h
wait_for "help shown" 1 || fail "H did not show the help"
sleep 0.2
import -window "$wid" "$out/help.png" || fail "no screenshot"
xdotool key h
wait_for "help hidden" 1 || fail "H did not hide the help"

# O: the orthographic projection, named in the status line.
xdotool key o
wait_for "^status orthographic.* idle" 1 || fail "the status line did not say orthographic, then idle"
import -window "$wid" "$out/ortho.png" || fail "no screenshot"

# T: terrain following. From here (key 3 put the eye level with the plaza, inside the
# hill) there is no ground below, and the window says so; from above the plaza (key 2)
# the eye comes down and the status line shows its height above the ground.
xdotool key t
wait_for "^message terrain following on, but there is no ground below the eye" 1 || fail "T said nothing without ground"
xdotool key t
wait_for "^message terrain following off" 1 || fail "T did not turn terrain following off"
xdotool key 2
wait_for "camera key" 5 || fail "key 2 did not reach the program"
xdotool key t
wait_for "^status .* eye [0-9]*\.[0-9][0-9] m above ground" 1 || fail "the status line did not show the eye's height"
# W held for a moment from this far view moves the camera visibly; P prints where it is.
xdotool key p
wait_for "camera now" 1 || fail "P did not print the camera"
xdotool keydown w
sleep 0.6
xdotool keyup w
sleep 0.1
xdotool key p
wait_for "camera now" 2 || fail "P did not print the camera"

xdotool key Escape
wait_for "camera end" 1 || fail "Escape did not close the window"
wait "$pid"
echo "view exit $?"
