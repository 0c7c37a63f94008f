#!/usr/bin/env python3
"""Writes the seed inputs of fuzz/corpus/: short call sequences in the input
format of VantorFuzz.cpp (an op byte followed by its arguments)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def small(x):  # a float in steps of 1/32 between -4 and 4
    return [100, int(round(x * 32)) & 0xFF]


def special(i):  # an entry of the special-value table (0 NaN, 1 +inf, 2 -inf, 3 zero, ...)
    return [i]


def raw(f):
    return [200] + list(struct.pack("<f", f))


def px(x):  # a pixel 0..255
    return [0, x]


def b(v):
    return [v & 1]


def code(c):  # -3..8
    return [c + 3]


NAN, INF, NINF, ZERO, ONE = special(0), special(1), special(2), special(3), special(12)

# Step codes: a listed method's code is its place in src/record/InterfaceMethods.h,
# skipping the harness's own codes (kHarnessObjectCodes in VantorFuzz.cpp); 160 and
# up drive the harness.
EXAMINE, NAVIGATE, ZOOM, PAN, PITCH, ROTVP = 13, 14, 15, 16, 17, 18
SEEK, LEVEL, ORBITPT, ZOOMAREA, ERASE = 12, 31, 32, 33, 34
FLY, TWIST, MOTION, DRAW = 50, 55, 56, 49
EXPLORE, SLIDE, SETSEQ, NUMSEQ, SEQ, PREV, NEXT = 63, 64, 65, 66, 67, 68, 69
TICK, TICKS, REDRAW, FAULT, MISSING, PROJ, WINDOW, FRAMETIMES = 160, 164, 165, 167, 173, 175, 176, 177
SINK, SINKACT, RECREATE, MEASURED = 185, 187, 189, 99
PIVOT, PIVOTCOLOR, PIVOTSIZE, ZOOMPIXEL, VIEWALL = 123, 125, 127, 101, 0
GETBM, GOTOBM, GOTOLAST, HISTORY, AVOID, STARTREC, STOPREC = 129, 130, 131, 132, 134, 136, 137
HOSTCAM, FARCAM = 178, 192
DOLLY, ORBIT, HOMESET, HOME, INERTIA, AUTOROT, BEGIN, END = 102, 105, 120, 122, 113, 117, 111, 112

seeds = {
    "motions": [MOTION] + [EXAMINE] + small(0.1) + small(0.2) + small(0) + [PAN] + small(0.5) + small(-0.25)
    + [ZOOM] + small(0.3) + [ZOOM] + small(-0.6) + [PITCH] + small(0.1) + [TWIST] + small(0.2)
    + [ROTVP] + small(0.1) + small(0) + small(0.05) + [SLIDE] + small(0.2) + small(0.1),
    "bad_numbers": [EXAMINE] + NAN + small(1) + INF + [ZOOM] + NINF + [21] + NAN + [57] + INF + [59] + NAN
    + [4] + INF + [25] + NAN + [86] + NAN + [91] + INF + [FLY] + NAN + NAN + NAN + NAN + [EXAMINE] + raw(3e38) + raw(1e-40) + small(0),
    "walk_collision": [29, 1, 27, 1, 61, 1] + [57] + raw(250.0) + [91] + raw(2.0) + [MOTION]
    + [NAVIGATE] + small(-1) + small(0.1) + [EXPLORE] + small(-2) + small(0) + [FLY] + small(-1) + small(0.1) + small(0) + small(0)
    + [90] + px(100) + px(100) + [1, 1] + [85] + px(100) + px(100) + [1],
    "timer_clients": [SINK, 0, 0, SINK, 1, 0, SINK, 4, 0, TICKS, 10, 19, 1, 0, TICK, 40, SINK, 3, 1, SINK, 2, 0, TICKS, 5, 48, 1, TICKS, 8],
    "release_in_tick": [SINK, 4, 0, TICKS, 3, RECREATE, 10, 3, SINK, 6, 0, SINK, 5, 3, TICKS, 4],
    "animation": [6, 1, 4] + small(0.5) + [2, EXAMINE] + small(0.5) + small(0) + small(0) + [3, 0, 1] + code(2)
    + [LEVEL] + code(2) + [1, 1] + [53] + code(4) + [SEEK] + px(100) + px(100) + small(0.5) + [1] + [1]
    + [8] + small(0.25) + small(0.25) + small(0.75) + small(0.75),
    "sequence_views": [SETSEQ, EXAMINE] + small(0.3) + small(0) + small(0) + [SETSEQ, PAN] + small(1) + small(0)
    + [SETSEQ, PREV, PREV, PREV, NEXT, NEXT, NUMSEQ, 1, SEQ, 1, 6, 1, PREV, NEXT],
    "crosshair_zoomarea": [35, 1, 37, 0, 255, 0, 0, 39] + code(3) + [41] + px(50) + px(60) + [DRAW, 1, 0, 1]
    + [ZOOMAREA, 2] + px(10) + px(10) + px(10) + px(10) + px(80) + px(90) + [ERASE, 2] + px(10) + px(10) + px(80) + px(90)
    + [WINDOW, 0, 100, 50, DRAW, 0, 1, 0, 35, 0],
    "host_faults": [FAULT, 17, 0, 2, EXAMINE] + small(0.1) + small(0) + small(0) + [FAULT, 2, 1, 0, ZOOM] + small(0.2)
    + [FAULT, 37, 0, 3, SETSEQ, SETSEQ, MISSING, 0x1F, 10, 2, EXAMINE] + small(0.1) + small(0.1) + small(0)
    + [174, 10, 2, FAULT, 12, 0, 0, 190, 0, SINK, 0, 0, TICKS, 2],
    "orthographic": [PROJ, 1, ZOOM] + small(0.5) + [ZOOM] + small(-0.5) + [NAVIGATE] + small(0.5) + small(0) + [0]
    + [9] + small(0.1) + small(0.1) + small(0.9) + small(0.9) + code(4) + [PROJ, 0, ZOOM] + small(0.1),
    "measured": [SINK, 0, 0, MEASURED, 0] + small(0.1) + small(0.1) + small(0) + small(0) + [0, 0, 0]
    + [MEASURED, 3] + small(0.2) + small(0.1) + small(0) + small(0) + [0, 0, 0]
    + [MEASURED, 11] + small(0) + small(0) + small(0) + small(0) + [1, 0, 0]
    + [MEASURED, 12] + small(0) + small(0) + small(0) + small(0) + [0, 0, 0]
    + [35, 1, MEASURED, 10] + small(0) + small(0) + small(0) + small(0) + [1, 0, 1],
    "utilities": [70, 1] + small(1) + small(2) + small(3) + [1] + small(0) + small(1) + small(0) + [1]
    + [80, 1] + ZERO + ZERO + ZERO + [0, 1] + [78, 1] + small(0) + small(0) + small(-1) + [1]
    + [79] + px(100) + px(100) + [1] + small(0) + small(0) + small(-1) + [1, 1, 1]
    + [84] + small(0.5) + small(0.5) + small(0.25) + small(0.75) + [1] + [75, 1, 1, 83, 1, 81, 1, 82, 1],
    # GetBookmark into a full and a one-short buffer; back to it, animated and across
    # a projection change; the text with a byte changed, cut short, raw, and null.
    "bookmarks": [GETBM, 0, 1, EXAMINE] + small(0.5) + small(0.2) + small(0) + [GOTOLAST, 1, TICKS, 20]
    + [GETBM, 2, 1, 1, GOTOBM, 1, 0, 5, ord("x"), 0, 1, GOTOBM, 2, 40, 0, 1]
    + [GOTOBM, 0, 6] + list(b'{"v":1') + [0, 1, GOTOBM, 0, 0, 0, 0, PROJ, 1, GOTOLAST, 0]
    + [PIVOT, 1, PIVOTCOLOR, 0, 0, 255, 0, PIVOTSIZE] + small(2) + [ZOOMPIXEL] + px(100) + px(100) + small(0.5) + [DRAW, 1, 0, 0]
    + [HISTORY, 1, AVOID, 1, 29, 1, 6, 1, VIEWALL, GOTOLAST, 1, TICKS, 30, PREV, PREV],
    # Recordings into the fuzzer's folder: replaced, into a missing folder, null and
    # empty paths, stopped twice, and one left running when the object goes.
    "recording": [STARTREC, 8, EXAMINE] + small(0.1) + small(0) + small(0) + [ZOOM] + small(0.2)
    + [STARTREC, 9, PAN] + small(0.1) + small(0.1) + [STARTREC, 11, STARTREC, 0, STARTREC, 4, TICKS, 3]
    + [STOPREC, STOPREC, STARTREC, 10, GOTOBM, 0, 3] + list(b"abc") + [1, 1, RECREATE, STARTREC, 8, SINK, 0, 0, TICKS, 2],
    # Transitions that keep out of geometry from a camera near the float range: the
    # straight path and the shorter arcs refused by failing SetEye calls, so that the
    # arcs beyond the float range come next. ViewAll from about -FLT_MAX; then the
    # view history between two eyes high up, where the first arc leaves the range.
    "avoid_far_viewall": [HOSTCAM] + special(8) + ZERO + ZERO + ZERO + ZERO + ZERO + ZERO + ONE + ZERO
    + [AVOID, 1, 29, 1, 6, 1, FAULT, 33, 0, 3, VIEWALL],
    "avoid_far_history": [AVOID, 1, 29, 1, 6, 1]
    + [HOSTCAM] + raw(-1.5e38) + raw(3e38) + ZERO + raw(-1.5e38) + raw(3e38) + raw(-1e38) + ZERO + ONE + ZERO + [SETSEQ]
    + [HOSTCAM] + raw(1.5e38) + raw(3e38) + ZERO + raw(1.5e38) + raw(3e38) + raw(-1e38) + ZERO + ONE + ZERO + [SETSEQ]
    + [FAULT, 33, 0, 0, PREV],
    # Far cameras (eye and target moved out along an axis, or the eye alone) under
    # every kind of call: framing, history, home, gestures with inertia, walking.
    "far_cameras": [AVOID, 1, 29, 1, 6, 1, INERTIA, 1, AUTOROT] + small(1)
    + [FARCAM, 6, VIEWALL, SETSEQ, FARCAM, 0x40 | 4, SETSEQ, PREV, HOMESET, FARCAM, 0x80 | 7, HOME]
    + [FARCAM, 0x08 | 5, BEGIN, ORBIT] + small(0.5) + small(0.25) + [DOLLY] + small(2) + [END, TICKS, 5]
    + [FARCAM, 0x10 | 0x40 | 7, ZOOMPIXEL] + px(20) + px(180) + small(0.5) + [NAVIGATE] + small(1) + small(0.5)
    + [FARCAM, 3, GETBM, 0, 1, GOTOLAST, 1, TICKS, 3, 9] + small(0.1) + small(0.1) + small(0.9) + small(0.9) + code(4),
}

for name, data in seeds.items():
    with open(os.path.join(HERE, "corpus", "seed_" + name), "wb") as f:
        f.write(bytes(x & 0xFF for x in data))
