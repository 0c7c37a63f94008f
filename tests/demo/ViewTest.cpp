// vantor-demo view on a virtual display: mouse and key input reach the
// component, the camera moves, and the window shows the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "DemoTestUtil.h"

namespace {

using demotest::Blue;
using demotest::Green;
using demotest::Red;

struct Camera {
    double eye[3] = {0, 0, 0}, target[3] = {0, 0, 0}, distance = 0;
};

// The last "camera <why> ..." line of the log for that reason.
bool FindCamera(const std::string& log, const std::string& why, Camera* pCamera) {
    std::istringstream lines(log);
    std::string line;
    bool bFound = false;
    while (std::getline(lines, line)) {
        Camera c;
        char reason[32];
        if (std::sscanf(line.c_str(), "camera %31s eye %lf %lf %lf target %lf %lf %lf distance %lf", reason, &c.eye[0], &c.eye[1],
                        &c.eye[2], &c.target[0], &c.target[1], &c.target[2], &c.distance) == 8 &&
            why == reason) {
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
    // The drag orbited the eye about the target: it moved far, at the same distance.
    EXPECT_GT(Distance(start.eye, dragged.eye), 0.1 * start.distance);
    EXPECT_NEAR(Distance(start.target, dragged.target), 0.0, 1e-3);
    EXPECT_NEAR(dragged.distance, start.distance, 1e-3 * start.distance);
    // Key 3 looks at the target from +Z.
    EXPECT_NEAR(aligned.eye[0], aligned.target[0], 1e-2);
    EXPECT_NEAR(aligned.eye[1], aligned.target[1], 1e-2);
    EXPECT_GT(aligned.eye[2], aligned.target[2]);

    const demo::Image before = demotest::LoadPng(dir.Path() + "/before.png");
    const demo::Image after = demotest::LoadPng(dir.Path() + "/dragged.png");
    ASSERT_GE(before.lWidth, 320);
    ASSERT_GE(before.lHeight, 240);
    ASSERT_EQ(after.lWidth, before.lWidth);
    ASSERT_EQ(after.lHeight, before.lHeight);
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
}

}  // namespace
