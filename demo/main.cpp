// vantor-demo: the reference host with its built-in scene driving the Vantor
// component.
//
//   vantor-demo [tour] [--model FILE] [--up x|y|z] [--out DIR] [--size WxH] [--steps LIST] ...
//   vantor-demo view [FILE] [--up x|y|z] [--size WxH] [--print-camera] [--allow-offscreen] [--record LOG] [--bookmark FILE]
//   vantor-demo replay LOG [--model FILE] [--up x|y|z] [--size WxH] [--out DIR] [--print-camera] [--record LOG]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ReplayCommand.h"
#include "Tour.h"
#include "View.h"

namespace {

// Writes the full help to f. The step list and the key bindings are fetched from TourSteps and
// ViewBindings when it runs, so a change in those tables shows up here without an edit; the option
// descriptions are plain text and have to be kept in step with main by hand.
void Usage(FILE* f) {
    std::fprintf(f,
                 "usage: vantor-demo [tour] [--model FILE] [--up x|y|z] [--out DIR] [--size WxH] [--steps LIST] [--png-level N]\n"
                 "                   [--no-progress]\n"
                 "       vantor-demo view [FILE] [--up x|y|z] [--size WxH] [--print-camera] [--allow-offscreen]\n"
                 "                   [--record LOG] [--bookmark FILE] [--first-frame] [--clock frames|pump]\n"
                 "       vantor-demo replay LOG [--model FILE] [--up x|y|z] [--size WxH] [--out DIR] [--print-camera]\n"
                 "                   [--record LOG]\n"
                 "       vantor-demo --help\n\n"
                 "tour (the default) plays a scripted tour of everything the component does and writes numbered PNG\n"
                 "frames, a contact sheet, an animated tour.webp, steps.tsv and index.html into DIR (default:\n"
                 "vantor-tour); open index.html in a browser, no server needed. The image size defaults to 640x480.\n"
                 "--steps writes only some steps, by name or number, e.g. \"seek,walk\" or \"2-5\"; the others still\n"
                 "run, without pictures, so each step starts where it does in the whole tour. --png-level is the\n"
                 "PNG compression, 0 to 9 (default 6).\n"
                 "Steps:\n");
    // Steps are numbered from 1 in table order.
    int i = 1;
    for (const demo::TourStepInfo& s : demo::TourSteps()) std::fprintf(f, "  %2d %-13s %s\n", i++, s.name, s.title);
    std::fprintf(f,
                 "\nview opens a window (default 960x600) in which the mouse and keys drive the component; H or F1\n"
                 "shows these bindings in the window:\n%s"
                 "It needs a display; SDL's offscreen and dummy video drivers (which show nothing) are refused\n"
                 "unless --allow-offscreen is given. --first-frame quits once the first frame is shown. --clock frames\n"
                 "(the default) drives the component's time from the window's frames (IVantor5::Advance), --clock pump\n"
                 "from its own timers and the message pump.\n"
                 "\nFILE (view) or --model FILE (tour) shows a model instead of the built-in scene: glTF 2.0 (.gltf, .glb),\n"
                 "OBJ with MTL, PLY, STL, FBX, 3DS or COLLADA (.dae), with flat colours from its materials or vertex\n"
                 "colours. The up axis comes from the file where the format states it (else y); --up overrides it.\n"
                 "The tour on a model runs the steps that work on any model and names those it skips.\n"
                 "\nThe component is created through CoCreateInstance from the registry file (VANTOR_REGISTRY, else\n"
                 "$XDG_DATA_HOME/vantor/registry.reg, else ~/.local/share/vantor/registry.reg); this build's library is\n"
                 "registered there first unless the registry already names it.\n"
                 "\nview --record LOG writes every input call the window makes to the component into LOG, one call a\n"
                 "line with the component's clock; --bookmark FILE is where B saves the view and J reads it back.\n"
                 "replay LOG makes the same calls again on a new object with the manual clock (give the size and\n"
                 "model of the recorded session); --out DIR writes every frame as numbered PNG files, --print-camera\n"
                 "prints the camera after the last call as the view's --print-camera does, --record LOG records the\n"
                 "replayed calls as the view does. A bad log is refused at\n"
                 "its first bad line, with nothing called.\n",
                 demo::ViewBindings().c_str());
}

// One line on stderr, and where to read more; the exit code of a usage error.
int UsageError(const std::string& message) {
    // Returns the code instead of exiting, so main can report and leave with a single return
    // statement.
    std::fprintf(stderr, "vantor-demo: %s; see vantor-demo --help\n", message.c_str());
    return 2;
}

// A whole decimal number, or false.
bool ParseLong(const char* text, long* pValue) {
    // strtol reads an empty string as 0 with end at the terminator, which would pass the test
    // below, so it is refused here.
    if (!*text) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older value would look
    // like a failure.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // Refuses trailing text such as "640px" and numbers too large for a long. *pValue is written
    // only on success.
    if (errno != 0 || *end != '\0') return false;
    *pValue = v;
    return true;
}

// Two kinds of failure, so that main can word them differently: text that is not a size, and a
// size outside the limits.
enum class SizeResult { Ok, Malformed, OutOfRange };

// Splits at the first x or X. "640x480" gives 640 and 480; "640x480x2" leaves "480x2" for the
// height and is Malformed; "8x600" reads well but is OutOfRange. The outputs are written only for
// Ok.
SizeResult ParseSize(const std::string& text, LONG* pW, LONG* pH) {
    const size_t x = text.find_first_of("xX");
    long w = 0, h = 0;
    // The npos test has to come first: npos + 1 wraps to 0, and the whole text would be read as
    // the height.
    if (x == std::string::npos || !ParseLong(text.substr(0, x).c_str(), &w) || !ParseLong(text.substr(x + 1).c_str(), &h))
        return SizeResult::Malformed;
    // Checked while the values are still long, before the casts to LONG could cut them.
    if (w < 16 || h < 16 || w > 8192 || h > 8192) return SizeResult::OutOfRange;
    *pW = static_cast<LONG>(w);
    *pH = static_cast<LONG>(h);
    return SizeResult::Ok;
}

}  // namespace

// Reads the command, then the options into one struct per command, then runs that command and
// returns its result as the exit code. A usage error ends it at once with 2, before any command
// has started.
int main(int argc, char** argv) {
    int i = 1;
    std::string command = "tour";
    // A first argument starting with '-' leaves the command at tour, so "vantor-demo --size
    // 800x600" works. Anything else there must be a command name; a model file in that place is
    // refused as an unknown command.
    if (i < argc && argv[i][0] != '-') command = argv[i++];
    // From here on command is one of three known words, which lets the last return in main stand
    // for view without a test.
    if (command != "tour" && command != "view" && command != "replay") return UsageError("unknown command \"" + command + "\"");
    demo::TourOptions tour;
    demo::ViewOptions view;
    demo::ReplayOptions replay;
    // Each options struct keeps its own default size, so w and h are copied only when --size was
    // given.
    bool bSizeGiven = false;
    LONG w = 0, h = 0;
    std::string model;
    // 0 means that --up was not given.
    char cUp = 0;
    // Options of one command only, so that a misplaced one is named as such.
    auto only = [&](const std::string& option, const char* owner) {
        return UsageError(option + " is an option of " + owner + ", not of " + command);
    };
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        const bool bHasValue = i + 1 < argc;
        // Acts when the loop reaches it, so an error in an earlier argument is reported instead,
        // and "--out --help" takes --help as the folder name.
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        }
        // Options that take a value are checked together, so each argv[++i] below stays inside the
        // arguments. An option added with a value must be listed here too. The test runs before
        // the one for the owning command: "view --steps" with nothing after it reports the lack of
        // a value.
        if (a == "--size" || a == "--out" || a == "--steps" || a == "--png-level" || a == "--model" || a == "--up" || a == "--record" ||
            a == "--bookmark" || a == "--clock") {
            if (!bHasValue) return UsageError(a + " needs a value");
        }
        if (a == "--size") {
            const std::string v = argv[++i];
            switch (ParseSize(v, &w, &h)) {
            case SizeResult::Malformed: return UsageError("--size takes WIDTHxHEIGHT, e.g. 640x480, not \"" + v + "\"");
            case SizeResult::OutOfRange: return UsageError("--size " + v + " is out of range: 16 to 8192 pixels each way");
            case SizeResult::Ok: break;
            }
            bSizeGiven = true;
        } else if (a == "--out" && command == "replay") {
            // The replay forms of --out, --print-camera and --record are matched ahead of the
            // general branches, which would reject them as options of tour or view.
            replay.outDir = argv[++i];
            if (replay.outDir.empty()) return UsageError("--out needs a folder name");
        } else if (a == "--print-camera" && command == "replay") {
            replay.bPrintCamera = true;
        } else if (a == "--record" && command == "replay") {
            replay.recordPath = argv[++i];
            if (replay.recordPath.empty()) return UsageError("--record needs a file name");
        } else if (a == "--record" || a == "--bookmark") {
            // Only tour can fail here for --record, since replay has taken its own above;
            // --bookmark fails for both.
            if (command != "view") return only(a, "view");
            std::string& target = a == "--record" ? view.recordPath : view.bookmarkPath;
            target = argv[++i];
            if (target.empty()) return UsageError(a + " needs a file name");
        } else if (a == "--clock") {
            if (command != "view") return only(a, "view");
            const std::string v = argv[++i];
            if (v != "frames" && v != "pump") return UsageError("--clock takes frames or pump, not \"" + v + "\"");
            view.bFrameClock = v == "frames";
        } else if (a == "--out" || a == "--steps" || a == "--png-level" || a == "--no-progress") {
            // replay's --out never gets this far, so a misplaced --out here comes from view.
            if (command != "tour") return only(a, "tour");
            if (a == "--out") {
                tour.outDir = argv[++i];
                if (tour.outDir.empty()) return UsageError("--out needs a folder name");
            } else if (a == "--steps") {
                tour.steps = argv[++i];
                std::string error;
                // The list is checked while parsing, so a bad step is reported before the tour
                // starts.
                if (!demo::CheckTourSteps(tour.steps, &error)) return UsageError(error);
            } else if (a == "--png-level") {
                const std::string v = argv[++i];
                long level = 0;
                if (!ParseLong(v.c_str(), &level)) return UsageError("--png-level takes a number, not \"" + v + "\"");
                if (level < 0 || level > 9) return UsageError("--png-level " + v + " is out of range: 0 to 9");
                tour.iPngLevel = static_cast<int>(level);
            } else {
                tour.bProgress = false;
            }
        } else if (a == "--model") {
            // Also catches "view a.glb --model b.glb", as the bare file name fills the same
            // variable. Other repeated options, such as --size, simply let the last one win.
            if (!model.empty()) return UsageError("one model at a time");
            model = argv[++i];
            if (model.empty()) return UsageError("--model needs a file name");
        } else if (a == "--up") {
            const std::string v = argv[++i];
            if (v != "x" && v != "y" && v != "z") return UsageError("--up takes x, y or z, not \"" + v + "\"");
            // v is exactly one letter by now, so its first character is the whole value.
            cUp = v[0];
        } else if (a == "--print-camera" || a == "--allow-offscreen" || a == "--first-frame") {
            if (command != "view") return only(a, "view");
            if (a == "--print-camera") view.bPrintCamera = true;
            else if (a == "--first-frame") view.bFirstFrameOnly = true;
            else view.bAllowOffscreen = true;
        } else if (!a.empty() && a[0] == '-') {
            // Comes after all the known options and before the bare arguments, so a mistyped
            // option is not taken for a file name.
            return UsageError("unknown option \"" + a + "\" for " + command);
        } else if (command == "view" && model.empty() && !a.empty()) {
            // The first bare argument is the model for view and the log for replay. A second one,
            // an empty one, or any for tour falls through to the error at the end.
            model = a;
        } else if (command == "replay" && replay.logPath.empty() && !a.empty()) {
            replay.logPath = a;
        } else {
            return UsageError("unexpected argument \"" + a + "\"");
        }
    }
    // Has to wait for the end of the loop, because --up may stand before the model it applies to.
    if (cUp && model.empty()) return UsageError("--up turns a model file; name one");
    tour.modelPath = view.modelPath = model;
    tour.cUp = view.cUp = cUp;
    if (command == "tour") {
        if (bSizeGiven) tour.lWidth = w, tour.lHeight = h;
        return demo::RunTour(tour);
    }
    if (command == "replay") {
        // Checked after the loop as well, since the log may follow the options.
        if (replay.logPath.empty()) return UsageError("replay needs the log to play");
        replay.modelPath = model;
        replay.cUp = cUp;
        if (bSizeGiven) replay.lWidth = w, replay.lHeight = h;
        return demo::RunReplay(replay);
    }
    if (bSizeGiven) view.lWidth = w, view.lHeight = h;
    return demo::RunView(view);
}
