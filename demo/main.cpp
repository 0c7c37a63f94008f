// vantor-demo: the reference host with its built-in scene driving the Vantor
// component.
//
//   vantor-demo [tour] [--out DIR] [--size WxH] [--steps LIST]
//   vantor-demo view [--size WxH] [--print-camera]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Tour.h"
#include "View.h"

namespace {

void Usage(FILE* f) {
    std::fprintf(f,
                 "usage: vantor-demo [tour] [--out DIR] [--size WxH] [--steps LIST] [--png-level N] [--no-progress]\n"
                 "       vantor-demo view [--size WxH] [--print-camera]\n"
                 "       vantor-demo --help\n\n"
                 "tour (the default) plays a scripted tour of everything the component does and writes numbered PNG\n"
                 "frames, a contact sheet, steps.tsv and index.html into DIR (default: vantor-tour). The image size\n"
                 "defaults to 640x480. --steps writes only some steps, by name or number, e.g. \"seek,walk\" or \"2-5\";\n"
                 "the others still run, without pictures, so each step starts where it does in the whole tour.\n"
                 "Steps:\n");
    int i = 1;
    for (const demo::TourStepInfo& s : demo::TourSteps()) std::fprintf(f, "  %2d %-13s %s\n", i++, s.name, s.title);
    std::fprintf(f,
                 "\nview opens a window (default 960x600) in which the mouse and keys drive the component:\n%s"
                 "\nThe component is created through CoCreateInstance from the registry file (VANTOR_REGISTRY, else\n"
                 "$XDG_DATA_HOME/vantor/registry.reg, else ~/.local/share/vantor/registry.reg); this build's library is\n"
                 "registered there first unless the registry already names it.\n",
                 demo::ViewBindings().c_str());
}

bool ParseSize(const char* text, LONG* pW, LONG* pH) {
    long w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text, "%ld%c%ld%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    if (w < 16 || h < 16 || w > 8192 || h > 8192) return false;
    *pW = static_cast<LONG>(w);
    *pH = static_cast<LONG>(h);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int i = 1;
    std::string command = "tour";
    if (i < argc && argv[i][0] != '-') command = argv[i++];
    if (command != "tour" && command != "view") {
        std::fprintf(stderr, "vantor-demo: unknown command \"%s\"\n\n", command.c_str());
        Usage(stderr);
        return 2;
    }
    demo::TourOptions tour;
    demo::ViewOptions view;
    bool bSizeGiven = false;
    LONG w = 0, h = 0;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vantor-demo: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--size") {
            if (!ParseSize(value(), &w, &h)) {
                std::fprintf(stderr, "vantor-demo: --size takes WIDTHxHEIGHT, 16 to 8192 pixels each\n");
                return 2;
            }
            bSizeGiven = true;
        } else if (a == "--out" && command == "tour") {
            tour.outDir = value();
        } else if (a == "--steps" && command == "tour") {
            tour.steps = value();
        } else if (a == "--png-level" && command == "tour") {
            tour.iPngLevel = std::atoi(value());
            if (tour.iPngLevel < 0 || tour.iPngLevel > 9) {
                std::fprintf(stderr, "vantor-demo: --png-level takes 0 to 9\n");
                return 2;
            }
        } else if (a == "--no-progress" && command == "tour") {
            tour.bProgress = false;
        } else if (a == "--print-camera" && command == "view") {
            view.bPrintCamera = true;
        } else {
            std::fprintf(stderr, "vantor-demo: unknown option \"%s\" for %s\n\n", a.c_str(), command.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (command == "tour") {
        if (bSizeGiven) tour.lWidth = w, tour.lHeight = h;
        return demo::RunTour(tour);
    }
    if (bSizeGiven) view.lWidth = w, view.lHeight = h;
    return demo::RunView(view);
}
