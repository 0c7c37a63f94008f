# Sourced by the whole-process benchmarks (first-image.sh, osg-first-frame.sh):
# one X server for all their runs, and each run timed with its peak memory.

# start_xvfb: an Xvfb on a free-looking display number, its pid in $xvfb and
# DISPLAY exported to it once it answers (or its socket is there), so that its
# start is in no process's time. The caller stops it (trap on EXIT).
start_xvfb() {
    local display=":$((90 + RANDOM % 400))"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do
        DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
        [ -e "/tmp/.X11-unix/X${display#:}" ] && break
        sleep 0.1
    done
    export DISPLAY="$display"
}

# run NAME COMMAND...: "seconds peak-kB" of the run appended to $out/NAME.times,
# its output in $out/NAME.log; on failure its last lines on stderr.
run() {
    local name="$1"
    shift
    /usr/bin/time -f "%e %M" -o "$out/$name.one" "$@" >"$out/$name.log" 2>&1 || {
        echo "$name failed:" >&2
        tail -n 5 "$out/$name.log" >&2
        return 1
    }
    cat "$out/$name.one" >>"$out/$name.times"
}
