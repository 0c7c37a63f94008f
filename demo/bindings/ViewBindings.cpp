/*
 * Keeps the key and mouse bindings as one constant table and turns them into help text. The array
 * is copied once into a vector that callers share by reference, and the formatter takes any such
 * list, so a caller can print a different selection in the same layout. The strings are only
 * descriptions: nothing here reacts to input, and the order of the array is the order of the
 * output.
 */
#include "bindings/ViewBindings.h"

#include <cstdio>
#include <iterator>

namespace demo {
namespace {

// Every key and mouse binding: the help (H) and --help of both windows print
// these rows, so a new binding is a row here and a case in each window's key
// or button handling.
const ViewBinding kBindings[] = {
    {"left drag", "orbit as a turntable: the horizon stays level, stops short of the poles (Orbit)"},
    {"K", "turntable or trackball orbit (SetOrbitStyle; trackball is Examine)"},
    {"I", "inertia on or off: a flick keeps turning and slows down (SetInertiaEnabled)"},
    {"right drag, ctrl+left drag", "pan (Pan)"},
    {"wheel", "zoom toward the pointer, one factor per notch (ZoomToPixel)"},
    {"middle drag", "zoom (Zoom)"},
    {"shift+left drag", "zoom to a rectangle, rubber band (ZoomWindow)"},
    {"double-click", "seek to the point (Seek); ctrl: square to it"},
    {"A", "view all (ViewAll)"},
    {"Home", "go home: the stored view, else view all (GoHome)"},
    {"shift+Home", "store the view as home (SetHomeView)"},
    {"Y", "auto-rotate on or off, 20 degrees a second (SetAutoRotateSpeed)"},
    {"1 to 6", "look along +X +Y +Z -X -Y -Z (AlignView)"},
    {"L", "level: no pitch, no roll (Level)"},
    {"U", "undo roll (UndoRoll)"},
    {"Q, E", "roll left, right (Twist; roll in fly mode)"},
    {"W, S, up, down", "walk (Navigate; Fly in fly mode); shift: faster"},
    {"left, right", "turn left, right"},
    {"page up, page down", "pitch up, down (Pitch)"},
    {"F", "fly mode on or off"},
    {"T", "terrain following: eye 1.7 m above ground"},
    {"C", "collision detection on or off (1 m)"},
    {"G", "acceleration by frame time on or off"},
    {"X", "crosshair on or off (follows the pointer)"},
    {"R", "record the view (SetSequenceView)"},
    {"[, ]", "previous, next recorded view"},
    {"ctrl+Z, ctrl+shift+Z", "undo, redo a whole gesture (drags, seek, align, level, view all, home)"},
    {"M", "pivot indicator on or off: a marker where an orbit or zoom turns (SetPivotIndicatorEnabled)"},
    {"B", "save the view as a bookmark: to the --bookmark file, else printed (GetBookmark)"},
    {"J", "go to the bookmark: from the --bookmark file, else the one saved last (GoToBookmark)"},
    {"N", "animated transitions on or off"},
    {"O", "orthographic or perspective projection"},
    {"P", "print the camera to the terminal"},
    {"H, F1", "show or hide this help"},
    {"Esc", "close the help, else quit"},
};

}  // namespace

const std::vector<ViewBinding>& ViewBindingTable() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls copy nothing. The entries hold pointers to string literals, not copies
    // of the text.
    static const std::vector<ViewBinding> table(std::begin(kBindings), std::end(kBindings));
    return table;
}

std::string BindingsText(const std::vector<ViewBinding>& bindings) {
    std::string out;
    for (const ViewBinding& b : bindings) {
        char line[160];
        // Keys are padded to 28 columns so the actions line up; the longest here, "right drag,
        // ctrl+left drag", has 26. snprintf cuts the line at 159 characters, newline included, so
        // with keys of up to 28 an action may have at most 127. Both pointers must be non-null. An
        // empty list gives an empty string.
        std::snprintf(line, sizeof line, "  %-28s %s\n", b.keys, b.action);
        out += line;
    }
    return out;
}

std::string ViewBindings() { return BindingsText(ViewBindingTable()); }

}  // namespace demo
