// vantor-demo view on a virtual display: mouse and key input reach the
// component, the camera moves, and the window shows the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sstream>

#include "DemoTestUtil.h"
#include "ViewOverlay.h"

namespace {

using demotest::Blue;
using demotest::Green;
using demotest::Red;

struct Camera {
    double eye[3] = {0, 0, 0}, target[3] = {0, 0, 0}, up[3] = {0, 0, 0}, distance = 0;
};

// The first "camera <why> ..." line of the log for that reason.
bool FindCamera(const std::string& log, const std::string& why, Camera* pCamera) {
    std::istringstream lines(log);
    std::string line;
    bool bFound = false;
    while (std::getline(lines, line)) {
        Camera c;
        char reason[32];
        if (std::sscanf(line.c_str(), "camera %31s eye %lf %lf %lf target %lf %lf %lf up %lf %lf %lf distance %lf", reason, &c.eye[0],
                        &c.eye[1], &c.eye[2], &c.target[0], &c.target[1], &c.target[2], &c.up[0], &c.up[1], &c.up[2],
                        &c.distance) == 11 &&
            why == reason && !bFound) {
            *pCamera = c;
            bFound = true;
        }
    }
    return bFound;
}

double Distance(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

std::string SourceDir() {
    const std::string file = __FILE__;
    return file.substr(0, file.find_last_of('/'));
}

constexpr LONG kViewW = 320, kViewH = 240, kStatusRows = 20;

// The overlay's axis triad at this size: its box and centre (bottom left, above the status line).
constexpr LONG kTriadBox = 46, kTriadX0 = 4, kTriadY0 = kViewH - 4 - kTriadBox;
constexpr double kTriadCx = kTriadX0 + kTriadBox / 2.0, kTriadCy = kTriadY0 + kTriadBox / 2.0;

struct Arm {
    int n = 0;
    double dx = 0, dy = 0;  // mean offset of the axis's pixels from the triad's centre
};
Arm TriadArm(const demo::Image& im, int axis) {
    Arm a;
    for (LONG y = kTriadY0; y < kTriadY0 + kTriadBox; ++y)
        for (LONG x = kTriadX0; x < kTriadX0 + kTriadBox; ++x)
            if (im.At(x, y) == demo::kAxisColors[axis]) ++a.n, a.dx += x + 0.5 - kTriadCx, a.dy += y + 0.5 - kTriadCy;
    if (a.n) a.dx /= a.n, a.dy /= a.n;
    return a;
}

double MeanBrightness(const demo::Image& im, LONG rows) {
    double sum = 0;
    for (LONG y = 0; y < rows; ++y)
        for (LONG x = 0; x < im.lWidth; ++x) {
            const COLORREF c = im.At(x, y);
            sum += Red(c) + Green(c) + Blue(c);
        }
    return sum / (3.0 * rows * im.lWidth);
}

int CountColour(const demo::Image& im, LONG y0, LONG y1, COLORREF colour) {
    int n = 0;
    for (LONG y = y0; y < y1; ++y)
        for (LONG x = 0; x < im.lWidth; ++x) n += im.At(x, y) == colour;
    return n;
}

// The "status ..." lines of the log, in order.
std::vector<std::string> StatusLines(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("status ", 0) == 0) out.push_back(line);
    return out;
}

TEST(ViewTest, MouseAndKeysDriveTheCameraAndTheWindowShowsTheScene) {
    for (const char* program : {"xvfb-run", "xdotool", "import"}) {
        ASSERT_TRUE(demotest::HaveProgram(program))
            << program << " is missing: install xvfb, xdotool and imagemagick (scripts/test.sh installs them)";
    }
    demotest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    // Under the sanitizers, leak checking is left to the tour tests (the same host and
    // component code): SDL unloads the X11 libraries it loaded before the process ends,
    // so their process-lifetime allocations cannot be told from leaks.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string(asan ? asan : "") + ":detect_leaks=0";
    const std::string cmd = "ASAN_OPTIONS=" + demotest::Quote(asanOptions) + " VANTOR_REGISTRY=" +
                            demotest::Quote(dir.Path() + "/registry.reg") + " xvfb-run -a -s '-screen 0 640x480x24' bash " + demotest::Quote(SourceDir() + "/view_under_xvfb.sh") +
                            " " + demotest::Quote(VANTOR_DEMO_PATH) + " " + demotest::Quote(dir.Path());
    const demotest::CommandResult run = demotest::Run(cmd);
    std::ifstream in(dir.Path() + "/view.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(run.iExit, 0) << run.output << "\n" << log;
    EXPECT_NE(run.output.find("view exit 0"), std::string::npos) << run.output << "\n" << log;

    Camera start, dragged, aligned;
    ASSERT_TRUE(FindCamera(log, "start", &start)) << log;
    ASSERT_TRUE(FindCamera(log, "drag", &dragged)) << log;
    ASSERT_TRUE(FindCamera(log, "key", &aligned)) << log;
    // Walking for 0.6 s from 283 m away covered a visible part of that distance (the speed
    // follows the distance).
    std::vector<Camera> now;
    {
        std::istringstream lines(log);
        std::string line;
        while (std::getline(lines, line)) {
            Camera c;
            if (std::sscanf(line.c_str(), "camera now eye %lf %lf %lf target %lf %lf %lf", &c.eye[0], &c.eye[1], &c.eye[2],
                            &c.target[0], &c.target[1], &c.target[2]) == 6)
                now.push_back(c);
        }
    }
    ASSERT_EQ(now.size(), 2u) << log;
    EXPECT_GT(Distance(now[0].eye, now[1].eye), 0.05 * 283.0);
    // The drag orbited the eye about the target: it moved far, at the same distance.
    EXPECT_GT(Distance(start.eye, dragged.eye), 0.1 * start.distance);
    EXPECT_NEAR(Distance(start.target, dragged.target), 0.0, 1e-3);
    EXPECT_NEAR(dragged.distance, start.distance, 1e-3 * start.distance);
    // The left drag is a turntable about +Y: the view's right vector stays horizontal
    // (no roll), which the printed up vector shows: right = (target - eye) x up.
    const double d[3] = {dragged.target[0] - dragged.eye[0], dragged.target[1] - dragged.eye[1], dragged.target[2] - dragged.eye[2]};
    const double rightY = d[2] * dragged.up[0] - d[0] * dragged.up[2];
    const double rightLen = std::sqrt(std::pow(d[1] * dragged.up[2] - d[2] * dragged.up[1], 2) + rightY * rightY +
                                      std::pow(d[0] * dragged.up[1] - d[1] * dragged.up[0], 2));
    EXPECT_NEAR(0.0, rightY / rightLen, 1e-3) << "the drag rolled the view";
    EXPECT_GT(dragged.up[1], 0.5);
    // Key 3 looks at the target from +Z.
    EXPECT_NEAR(aligned.eye[0], aligned.target[0], 1e-2);
    EXPECT_NEAR(aligned.eye[1], aligned.target[1], 1e-2);
    EXPECT_GT(aligned.eye[2], aligned.target[2]);

    const demo::Image before = demotest::LoadPng(dir.Path() + "/before.png");
    const demo::Image after = demotest::LoadPng(dir.Path() + "/dragged.png");
    const demo::Image alignedShot = demotest::LoadPng(dir.Path() + "/aligned.png");
    const demo::Image help = demotest::LoadPng(dir.Path() + "/help.png");
    const demo::Image ortho = demotest::LoadPng(dir.Path() + "/ortho.png");
    for (const demo::Image* im : {&before, &after, &alignedShot, &help, &ortho}) {
        ASSERT_EQ(im->lWidth, kViewW);
        ASSERT_EQ(im->lHeight, kViewH + kStatusRows);
    }
    // The scene: sky over green ground, in many colours.
    int nSky = 0, nGrass = 0;
    std::map<COLORREF, int> colours;
    for (LONG y = 0; y < 240; ++y) {
        for (LONG x = 0; x < 320; ++x) {
            const COLORREF c = before.At(x, y);
            ++colours[c];
            if (y < 30) nSky += Blue(c) > Red(c) + 20 && Blue(c) > 150;
            if (y > 120) nGrass += Green(c) > Red(c) + 20 && Green(c) > Blue(c) + 20;
        }
    }
    EXPECT_GT(nSky, 30 * 320 * 9 / 10);
    EXPECT_GT(nGrass, 120 * 320 / 2);
    EXPECT_GT(colours.size(), 200u);
    // And the drag changed what it shows.
    int nChanged = 0;
    for (LONG y = 0; y < 240; ++y)
        for (LONG x = 0; x < 320; ++x) nChanged += before.At(x, y) != after.At(x, y);
    EXPECT_GT(nChanged, 320 * 240 / 5);

    // Under the view, the status line: its own background with text on it, in every shot.
    for (const demo::Image* im : {&before, &after, &alignedShot, &help, &ortho}) {
        const int nBackground = CountColour(*im, kViewH, kViewH + kStatusRows, demo::kStatusBackground);
        const int nText = CountColour(*im, kViewH, kViewH + kStatusRows, demo::kOverlayText);
        EXPECT_GT(nBackground, kViewW * kStatusRows / 2);
        EXPECT_GT(nText, 100);
    }
    // The status line names the projection and the distance, says idle when nothing is
    // drawn, and gives the renderer's time per frame while the drag draws frames.
    const std::vector<std::string> status = StatusLines(log);
    ASSERT_FALSE(status.empty()) << log;
    EXPECT_EQ(status.front().rfind("status perspective  distance 283 m  walk", 0), 0u) << status.front();
    bool bIdle = false, bRate = false, bOrtho = false;
    for (const std::string& line : status) {
        bIdle |= line.find(" idle") != std::string::npos;
        bRate |= line.find(" ms per frame") != std::string::npos;
        bOrtho |= line.rfind("status orthographic  distance ", 0) == 0;
    }
    EXPECT_TRUE(bIdle && bRate && bOrtho) << log;
    EXPECT_NE(log.find("message terrain following on: the eye keeps 1.7 m above the ground"), std::string::npos) << log;

    // The axis triad: from the start view (eye south-east of and above the target) X points
    // right and down, Z left and down, Y up.
    const Arm x0 = TriadArm(before, 0), y0 = TriadArm(before, 1), z0 = TriadArm(before, 2);
    ASSERT_GT(x0.n, 5);
    ASSERT_GT(y0.n, 5);
    ASSERT_GT(z0.n, 5);
    EXPECT_GT(x0.dx, 3.0);
    EXPECT_LT(z0.dx, -3.0);
    EXPECT_LT(y0.dy, -5.0);
    EXPECT_NEAR(y0.dx, 0.0, 1.5);
    // Looking along -Z (key 3): X straight right, Y straight up, Z toward the viewer (a dot at the centre).
    const Arm x3 = TriadArm(alignedShot, 0), y3 = TriadArm(alignedShot, 1), z3 = TriadArm(alignedShot, 2);
    EXPECT_GT(x3.dx, 5.0);
    EXPECT_NEAR(x3.dy, 0.0, 1.5);
    EXPECT_LT(y3.dy, -5.0);
    EXPECT_NEAR(y3.dx, 0.0, 1.5);
    EXPECT_GT(z3.n, 0);
    EXPECT_LT(std::hypot(z3.dx, z3.dy), 4.0);
    // The help overlay: the picture darkened under lines of text, the title in its own colour.
    EXPECT_LT(MeanBrightness(help, kViewH), 0.45 * MeanBrightness(alignedShot, kViewH));
    EXPECT_GT(CountColour(help, 0, kViewH, RGB(255, 214, 90)), 100);
    EXPECT_GT(CountColour(help, 0, kViewH, demo::kOverlayText), 400);
    EXPECT_LT(CountColour(alignedShot, 0, kViewH, RGB(255, 214, 90)), 10);
}

// Without a display the window is refused with one line on stderr and exit code
// 2, before anything else is done (the registry is not touched): nothing from
// SDL or the libraries under it comes first (the Wayland library's complaint
// about XDG_RUNTIME_DIR, on a machine without a desktop session). SDL's
// invisible driver runs only when asked for.
TEST(ViewTest, NoDisplayIsRefusedInOneLineUnlessOffscreenIsAskedFor) {
    demotest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string registry = dir.Path() + "/registry.reg";
    const std::string errPath = dir.Path() + "/stderr.txt";
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string env = "ASAN_OPTIONS=" + demotest::Quote(std::string(asan ? asan : "") + ":detect_leaks=0") +
                            " VANTOR_REGISTRY=" + demotest::Quote(registry) + " env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET ";
    // stdout in output, stderr read from its file.
    const auto run = [&](const std::string& environment, const std::string& args, std::string* pErr) {
        const demotest::CommandResult r = demotest::Run("{ " + env + environment + " " + demotest::Quote(VANTOR_DEMO_PATH) +
                                                        " view " + args + " 2>" + demotest::Quote(errPath) + "; }");
        std::ifstream in(errPath);
        std::stringstream text;
        text << in.rdbuf();
        *pErr = text.str();
        return r;
    };
    // A runtime folder without a Wayland socket in it.
    const std::string runtime = "XDG_RUNTIME_DIR=" + demotest::Quote(dir.Path());
    struct Case {
        std::string environment;
        const char* says;
    } cases[] = {
        {"-u DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR", "(DISPLAY is not set)"},
        {"-u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=:9979", "(DISPLAY=:9979 cannot be opened)"},
        {"-u SDL_VIDEODRIVER " + runtime + " DISPLAY=:9979.0", "(DISPLAY=:9979.0 cannot be opened)"},
        {"-u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=unix:9979", "(DISPLAY=unix:9979 cannot be opened)"},
        // Past the last TCP display: only a local socket could serve it.
        {"-u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=:65123", "(DISPLAY=:65123 cannot be opened)"},
        {"-u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=localhost:65123", "(DISPLAY=localhost:65123 cannot be opened)"},
        {"-u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=" + demotest::Quote(dir.Path() + "/X0:0"), "cannot be opened)"},
        {"-u DISPLAY -u XDG_RUNTIME_DIR SDL_VIDEODRIVER=offscreen", "--allow-offscreen"},
        {"-u DISPLAY -u XDG_RUNTIME_DIR SDL_VIDEODRIVER=dummy", "--allow-offscreen"},
        // Asked for a driver that finds no display: SDL's reason, still in our one line.
        {"-u DISPLAY -u XDG_RUNTIME_DIR SDL_VIDEODRIVER=x11", "(DISPLAY is not set: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        std::string err;
        const demotest::CommandResult r = run(c.environment, "--size 64x48", &err);
        EXPECT_EQ(r.iExit, 2) << r.output << err;
        EXPECT_EQ(err.rfind("vantor-demo: cannot open a window: no display", 0), 0u) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "more than one line on stderr:\n" << err;
        EXPECT_FALSE(std::filesystem::exists(registry));
    }
    // Asked for: it runs on the offscreen driver until told to stop (SDL turns
    // SIGTERM into a quit), chosen by itself or by SDL_VIDEODRIVER, with nothing on stderr.
    for (const char* environment : {"-u DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR", "-u DISPLAY SDL_VIDEODRIVER=offscreen"}) {
        SCOPED_TRACE(environment);
        std::string err;
        const demotest::CommandResult r =
            run(std::string(environment) + " timeout --preserve-status -s TERM 3", "--size 64x48 --allow-offscreen --print-camera", &err);
        EXPECT_EQ(r.iExit, 0) << r.output << err;
        EXPECT_NE(r.output.find("video driver offscreen"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("camera end"), std::string::npos) << r.output;
        EXPECT_EQ(err, "");
    }
}

// --first-frame (timing a model's first image): the window shows one frame
// and the process ends by itself, with exit code 0.
TEST(ViewTest, FirstFrameQuitsOnceTheFirstFrameIsShown) {
    demotest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const char* asan = std::getenv("ASAN_OPTIONS");
    const demotest::CommandResult r = demotest::Run(
        "ASAN_OPTIONS=" + demotest::Quote(std::string(asan ? asan : "") + ":detect_leaks=0") + " VANTOR_REGISTRY=" +
        demotest::Quote(dir.Path() + "/registry.reg") + " env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR SDL_VIDEODRIVER=offscreen timeout 60 " +
        demotest::Quote(VANTOR_DEMO_PATH) + " view --size 64x48 --allow-offscreen --print-camera --first-frame 2>&1");
    EXPECT_EQ(r.iExit, 0) << r.output;
    EXPECT_NE(r.output.find("camera start"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("camera end"), std::string::npos) << r.output;
}

}  // namespace
