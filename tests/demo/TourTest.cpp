// vantor-demo tour, run as a person runs it, with small pictures and a few
// steps: what it writes, and that the frames show what each step says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <webp/demux.h>

#include "DemoTestUtil.h"
#include "Tour.h"

namespace {

using demotest::Blue;
using demotest::Green;
using demotest::Red;

constexpr LONG kWidth = 160, kHeight = 120;

struct Tour {
    demotest::TempDir dir;
    demotest::CommandResult run;
    std::map<std::string, demotest::TourStep> steps;

    std::string Out() const { return dir.Path() + "/tour"; }
    std::string Frame(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "/frames/frame_%05d.png", n);
        return Out() + name;
    }
    demo::Image Load(int n) const { return demotest::LoadPng(Frame(n)); }
};

// Runs the tour with a registry file of its own; only the steps asked for are written.
void RunTour(Tour& t, const std::string& steps) {
    ASSERT_FALSE(t.dir.Path().empty());
    const std::string cmd = "VANTOR_REGISTRY=" + demotest::Quote(t.dir.Path() + "/registry.reg") + " " +
                            demotest::Quote(VANTOR_DEMO_PATH) + " tour --size 160x120 --no-progress --png-level 1 --steps " +
                            demotest::Quote(steps) + " --out " + demotest::Quote(t.Out());
    t.run = demotest::Run(cmd);
    ASSERT_EQ(t.run.iExit, 0) << t.run.output;
    t.steps = demotest::ReadSteps(t.Out() + "/steps.tsv");
}

double DifferingFraction(const demo::Image& a, const demo::Image& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
    return static_cast<double>(n) / a.pixels.size();
}

// The red sphere's hue (roofs are red-brown, far less saturated).
bool IsRed(COLORREF c) { return Red(c) > 60 && Red(c) > 3.5 * Green(c) && Red(c) > 3.5 * Blue(c); }

// The bounding box of the grass, as left, top, right, bottom.
std::vector<LONG> GrassBox(const demo::Image& im) {
    std::vector<LONG> box = {im.lWidth, im.lHeight, -1, -1};
    for (LONG y = 0; y < im.lHeight; ++y)
        for (LONG x = 0; x < im.lWidth; ++x) {
            const COLORREF c = im.At(x, y);
            if (Green(c) > Red(c) + 20 && Green(c) > Blue(c) + 20) {
                box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
            }
        }
    return box;
}

// The share of the pixels in the middle half of the image that have its most common colour.
double CentreUniformity(const demo::Image& im) {
    std::map<COLORREF, int> counts;
    int n = 0;
    for (LONG y = im.lHeight / 4; y < 3 * im.lHeight / 4; ++y)
        for (LONG x = im.lWidth / 4; x < 3 * im.lWidth / 4; ++x) ++counts[im.At(x, y)], ++n;
    int best = 0;
    for (const auto& c : counts) best = std::max(best, c.second);
    return static_cast<double>(best) / n;
}

// Whether a frame shows nothing: one colour over nearly all of it.
bool IsBlank(const demo::Image& im) {
    std::vector<COLORREF> sorted = im.pixels;
    std::sort(sorted.begin(), sorted.end());
    size_t best = 0;
    for (size_t i = 0, j = 0; i < sorted.size(); i = j) {
        while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
        best = std::max(best, j - i);
    }
    return best > 0.9 * sorted.size();
}

TEST(TourTest, WritesNumberedFramesAContactSheetAPageAndALinePerStep) {
    Tour t;
    RunTour(t, "start,orbit");
    // The component came the COM way, registered in the tour's own registry file first.
    EXPECT_NE(t.run.output.find("Registered"), std::string::npos) << t.run.output;
    EXPECT_NE(t.run.output.find("CoCreateInstance"), std::string::npos) << t.run.output;
    for (const char* name : {" start ", " orbit "}) {
        std::istringstream lines(t.run.output);
        std::string line, found;
        while (std::getline(lines, line))
            if (line.find(name) != std::string::npos && line.find(" eye (") != std::string::npos) found = line;
        EXPECT_NE(found.find(" target ("), std::string::npos) << t.run.output;
        EXPECT_NE(found.find(" distance "), std::string::npos) << t.run.output;
    }
    ASSERT_EQ(t.steps.size(), 2u);
    const demotest::TourStep& start = t.steps["start"];
    const demotest::TourStep& orbit = t.steps["orbit"];
    EXPECT_EQ(start.first, 1);
    EXPECT_EQ(orbit.first, start.last + 1);
    EXPECT_EQ(orbit.last - orbit.first + 1, 60);
    for (int n = 1; n <= orbit.last; ++n) {
        ASSERT_TRUE(std::filesystem::exists(t.Frame(n))) << t.Frame(n);
    }
    EXPECT_FALSE(std::filesystem::exists(t.Frame(orbit.last + 1)));
    const demo::Image first = t.Load(1);
    EXPECT_EQ(first.lWidth, kWidth);
    EXPECT_EQ(first.lHeight, kHeight);

    const demo::Image sheet = demotest::LoadPng(t.Out() + "/contact-sheet.png");
    EXPECT_GT(sheet.lWidth, 2 * kWidth);
    EXPECT_GT(sheet.lHeight, kHeight);

    std::ifstream in(t.Out() + "/index.html");
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(html.find("id=\"start\""), std::string::npos);
    EXPECT_NE(html.find("id=\"orbit\""), std::string::npos);
    EXPECT_NE(html.find("contact-sheet.png"), std::string::npos);
    // Each step's key picture is its poster on the page, and the contact sheet's cells link to the steps.
    EXPECT_NE(html.find("src=\"keys/orbit.png\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(t.Out() + "/keys/orbit.png"));
    EXPECT_NE(html.find("<a href=\"#orbit\""), std::string::npos);
    EXPECT_NE(html.find("src=\"tour.webp\""), std::string::npos);
    EXPECT_EQ(html.find("id=\"seek\""), std::string::npos) << "a step that was not asked for";

    // The orbit turns the picture every frame; the ground's outline turns with it.
    demo::Image prev = t.Load(orbit.first);
    for (int n = orbit.first + 1; n <= orbit.last; ++n) {
        const demo::Image next = t.Load(n);
        EXPECT_GT(DifferingFraction(prev, next), 0.002) << "frame " << n;
        prev = next;
    }
    // A level turn: the sky above the ground is the same, the ground itself is seen from elsewhere.
    const demo::Image a = t.Load(orbit.first), b = t.Load(orbit.last);
    const std::vector<LONG> box = GrassBox(a);
    ASSERT_GT(box[1], kHeight / 5) << "the ground reaches the top of the view";
    int nSkyChanged = 0, nGround = 0, nGroundChanged = 0;
    for (LONG y = 0; y < kHeight; ++y)
        for (LONG x = 0; x < kWidth; ++x) {
            const bool bChanged = a.At(x, y) != b.At(x, y);
            if (y < kHeight / 5) nSkyChanged += bChanged;
            if (x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3]) ++nGround, nGroundChanged += bChanged;
        }
    EXPECT_EQ(nSkyChanged, 0);
    EXPECT_GT(nGroundChanged, nGround / 2);
}

// tour.webp: the frames written, sampled every 1/8 s of tour time and played 2.5 times
// faster, looping, at the tour's size (at most 480 wide).
TEST(TourTest, TheAnimatedPictureIsTheTourPlayedFaster) {
    Tour t;
    RunTour(t, "start,orbit");
    const std::vector<demotest::TourFrame> frames = demotest::ReadFrames(t.Out() + "/frames.tsv");
    ASSERT_EQ(frames.size(), 61u);
    std::ifstream in(t.Out() + "/tour.webp", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100u);
    WebPData data = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &options);
    ASSERT_NE(dec, nullptr);
    WebPAnimInfo info;
    ASSERT_TRUE(WebPAnimDecoderGetInfo(dec, &info));
    EXPECT_EQ(info.canvas_width, static_cast<uint32_t>(kWidth));
    EXPECT_EQ(info.canvas_height, static_cast<uint32_t>(kHeight));
    EXPECT_EQ(info.loop_count, 0u);
    // 61 frames of 1/30 s: about 2 s of tour, 16 samples, 0.8 s of picture.
    EXPECT_GE(info.frame_count, 12u);
    EXPECT_LE(info.frame_count, 17u);
    std::vector<std::vector<uint8_t>> shown;
    int lastTimestamp = 0;
    while (WebPAnimDecoderHasMoreFrames(dec)) {
        uint8_t* rgba = nullptr;
        int timestamp = 0;
        ASSERT_TRUE(WebPAnimDecoderGetNext(dec, &rgba, &timestamp));
        shown.emplace_back(rgba, rgba + 4 * kWidth * kHeight);
        lastTimestamp = timestamp;
    }
    WebPAnimDecoderDelete(dec);
    EXPECT_NEAR(lastTimestamp, (frames.back().startMs + frames.back().ms) / 2.5, 20);
    // The pictures are the tour's frames (lossy, so near): the first and the last.
    auto meanDifference = [&](const std::vector<uint8_t>& rgba, const demo::Image& im) {
        double sum = 0;
        for (LONG i = 0; i < kWidth * kHeight; ++i) {
            const COLORREF c = im.pixels[static_cast<size_t>(i)];
            sum += std::abs(rgba[4 * i] - Red(c)) + std::abs(rgba[4 * i + 1] - Green(c)) + std::abs(rgba[4 * i + 2] - Blue(c));
        }
        return sum / (3.0 * kWidth * kHeight);
    };
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(meanDifference(shown.front(), t.Load(1)), 6.0);
    EXPECT_LT(meanDifference(shown.back(), t.Load(61)), 6.0);
    EXPECT_GT(meanDifference(shown.front(), t.Load(61)), 10.0) << "the orbit changes the picture";
}

TEST(TourTest, SeekEndsWithThePickedObjectAtTheCentre) {
    Tour t;
    RunTour(t, "seek");
    const demotest::TourStep& seek = t.steps["seek"];
    ASSERT_EQ(seek.facts.count("sphere_first"), 1u);
    const int sphereFirst = std::stoi(seek.facts.at("sphere_first"));
    const demo::Image before = t.Load(sphereFirst - 1), after = t.Load(seek.last);
    // Before the seek the sphere is small and off the centre; after it, it fills the centre.
    EXPECT_FALSE(IsRed(before.At(kWidth / 2, kHeight / 2)));
    int nRed = 0;
    for (LONG y = kHeight / 2 - 3; y <= kHeight / 2 + 3; ++y)
        for (LONG x = kWidth / 2 - 3; x <= kWidth / 2 + 3; ++x) nRed += IsRed(after.At(x, y));
    EXPECT_EQ(nRed, 49);
    // The sphere grew on the way.
    auto count = [](const demo::Image& im) {
        int n = 0;
        for (COLORREF c : im.pixels) n += IsRed(c);
        return n;
    };
    EXPECT_GT(count(after), 20 * std::max(1, count(before)));
}

TEST(TourTest, RubberBandShowsAsInvertedPixelsDuringTheDragAndNotAfter) {
    Tour t;
    RunTour(t, "zoom-window");
    const demotest::TourStep& s = t.steps["zoom-window"];
    const int before = std::stoi(s.facts.at("before_frame")), erased = std::stoi(s.facts.at("erased_frame"));
    int dragFirst = 0, dragLast = 0;
    ASSERT_EQ(std::sscanf(s.facts.at("drag_frames").c_str(), "%d-%d", &dragFirst, &dragLast), 2);
    long rx0, ry0, rx1, ry1;
    ASSERT_EQ(std::sscanf(s.facts.at("rect").c_str(), "%ld,%ld,%ld,%ld", &rx0, &ry0, &rx1, &ry1), 4);
    ASSERT_GT(dragLast, dragFirst);
    const demo::Image clean = t.Load(before);
    for (int n = dragFirst; n <= dragLast; ++n) {
        SCOPED_TRACE("drag frame " + std::to_string(n));
        const demo::Image im = t.Load(n);
        // The camera does not move during the drag: every changed pixel is the scene's, inverted,
        // and they lie on the border of one rectangle.
        LONG x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
        int nChanged = 0, nNotInverted = 0;
        for (LONG y = 0; y < kHeight; ++y) {
            for (LONG x = 0; x < kWidth; ++x) {
                const COLORREF a = clean.At(x, y), b = im.At(x, y);
                if (a == b) continue;
                ++nChanged;
                nNotInverted += (a ^ 0x00FFFFFFu) != b;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        }
        // The band starts at a point and grows.
        if (2 * (n - dragFirst) >= dragLast - dragFirst) {
            EXPECT_GT(nChanged, 8);
        }
        EXPECT_EQ(nNotInverted, 0);
        if (nChanged == 0) continue;
        int nInside = 0;
        for (LONG y = y0 + 1; y < y1; ++y)
            for (LONG x = x0 + 1; x < x1; ++x) nInside += clean.At(x, y) != im.At(x, y);
        EXPECT_EQ(nInside, 0) << "changed pixels inside the frame";
        if (n == dragLast) {
            // Dotted: every other pixel of the border, right and bottom edges exclusive.
            EXPECT_NEAR(x0, rx0, 1);
            EXPECT_NEAR(y0, ry0, 1);
            EXPECT_NEAR(x1, rx1 - 1, 1);
            EXPECT_NEAR(y1, ry1 - 1, 1);
            const double perimeter = 2.0 * ((rx1 - rx0) + (ry1 - ry0));
            EXPECT_NEAR(nChanged, perimeter / 2, perimeter * 0.1);
        }
    }
    // ZoomAreaErase took the band away, and the next frame has none.
    EXPECT_EQ(DifferingFraction(clean, t.Load(erased)), 0.0);
    // Then ZoomWindow zoomed in: the last frame is a different picture.
    EXPECT_GT(DifferingFraction(clean, t.Load(s.last)), 0.5);
}

TEST(TourTest, WalkStopsAtTheMinimumDistanceInFrontOfTheWall) {
    Tour t;
    RunTour(t, "walk");
    const demotest::TourStep& s = t.steps["walk"];
    EXPECT_NEAR(std::stod(s.facts.at("wall_distance")), 6.0, 0.02);
    // From the plaza the view is varied; at the end the wall fills the middle of the view...
    const demo::Image first = t.Load(s.first), last = t.Load(s.last);
    EXPECT_LT(CentreUniformity(first), 0.8);
    EXPECT_GT(CentreUniformity(last), 0.5);
    // ...but reads as a wall with its doorway: the door, where the step says it is, is not the wall's colour.
    long dx = 0, dy = 0;
    ASSERT_EQ(std::sscanf(s.facts.at("door_pixel").c_str(), "%ld,%ld", &dx, &dy), 2);
    ASSERT_TRUE(dx >= 0 && dx < kWidth && dy >= 0 && dy < kHeight) << dx << "," << dy;
    EXPECT_NE(last.At(dx, dy), last.At(kWidth / 2, kHeight / 2));
    EXPECT_FALSE(IsBlank(last));
    // The last frames are the same picture (to a few pixels): the walk is stopped.
    EXPECT_LT(DifferingFraction(t.Load(s.last - 1), last), 0.0005);
}

TEST(TourTest, CrosshairIsDrawnWhileEnabledInItsColour) {
    Tour t;
    RunTour(t, "crosshair");
    const demotest::TourStep& s = t.steps["crosshair"];
    long cx, cy;
    ASSERT_EQ(std::sscanf(s.facts.at("crosshair").c_str(), "%ld,%ld", &cx, &cy), 2);
    const COLORREF magenta = RGB(255, 40, 200);
    auto near = [&](const demo::Image& im, long px, long py) {
        int n = 0;
        for (LONG y = std::max(0L, py - 8); y <= std::min<long>(kHeight - 1, py + 8); ++y)
            for (LONG x = std::max(0L, px - 8); x <= std::min<long>(kWidth - 1, px + 8); ++x) n += im.At(x, y) == magenta;
        return n;
    };
    EXPECT_GT(near(t.Load(s.key), cx, cy), 4);
    // Hidden again in the last frame.
    EXPECT_EQ(near(t.Load(s.last), cx, cy), 0);
    // White at the centre in the first frame.
    int nWhite = 0;
    const demo::Image first = t.Load(s.first);
    for (LONG y = kHeight / 2 - 6; y <= kHeight / 2 + 6; ++y)
        for (LONG x = kWidth / 2 - 6; x <= kWidth / 2 + 6; ++x) nWhite += first.At(x, y) == RGB(255, 255, 255);
    EXPECT_GT(nWhite, 4);
}

TEST(TourTest, ASecondRunFindsTheRegistration) {
    Tour t;
    RunTour(t, "start");
    const std::string again = "VANTOR_REGISTRY=" + demotest::Quote(t.dir.Path() + "/registry.reg") + " " +
                              demotest::Quote(VANTOR_DEMO_PATH) + " tour --size 64x48 --no-progress --steps 1 --out " +
                              demotest::Quote(t.dir.Path() + "/again");
    const demotest::CommandResult second = demotest::Run(again);
    EXPECT_EQ(second.iExit, 0) << second.output;
    EXPECT_NE(second.output.find("is registered"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("Registered"), std::string::npos) << second.output;

}

// Every step shows its point: no picture stays blank or unchanged for more than
// half a second of tour time, unless the tour holds the camera still on purpose
// and the step's caption says so. The frames' times come from frames.tsv, so
// slow frames (a tenth of a second each) count for what they last.
TEST(TourTest, NoStepShowsABlankOrFrozenPictureForLongerThanHalfASecond) {
    Tour t;
    const size_t nSteps = demo::TourSteps().size();
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' build draws a frame some 50 times slower: there the steps
    // whose frames once ran blank or frozen, and the one with slow frames (all
    // steps still run, the others without pictures).
    const std::string steps = "zoom,walk,views,acceleration";
    const size_t nWritten = 4;
    ASSERT_GT(nSteps, nWritten);
#else
    const std::string steps = "1-" + std::to_string(nSteps);
    const size_t nWritten = nSteps;
#endif
    RunTour(t, steps);
    const std::vector<demotest::TourFrame> frames = demotest::ReadFrames(t.Out() + "/frames.tsv");
    ASSERT_EQ(t.steps.size(), nWritten);
    ASSERT_EQ(static_cast<int>(frames.size()), t.steps["acceleration"].last);
    std::string problems;
    std::set<std::string> held;
    // The present run of frames that add nothing: first frame, length in ms, all held on purpose, any blank.
    bool bInRun = false, bRunHeld = true, bRunBlank = false;
    int runFirst = 0, runMs = 0;
    auto close = [&](int lastFrame) {
        if (bInRun && runMs > 500 && !bRunHeld) {
            problems += frames[runFirst - 1].step + ": frames " + std::to_string(runFirst) + "-" + std::to_string(lastFrame) +
                        (bRunBlank ? " blank or" : "") + " unchanged for " + std::to_string(runMs) + " ms\n";
        }
        bInRun = false;
    };
    demo::Image prev;
    for (size_t i = 0; i < frames.size(); ++i) {
        const demotest::TourFrame& f = frames[i];
        ASSERT_EQ(f.frame, static_cast<int>(i + 1));
        const demo::Image im = t.Load(f.frame);
        const bool bNewStep = i == 0 || frames[i - 1].step != f.step;
        if (bNewStep) close(f.frame - 1);
        const bool bBlank = IsBlank(im);
        const bool bSame = !bNewStep && DifferingFraction(prev, im) < 0.0005;
        if (bBlank || bSame) {
            if (!bInRun) {
                // An unchanged picture has been showing since the frame it repeats.
                bInRun = true, bRunHeld = true, bRunBlank = false;
                runFirst = bSame ? f.frame - 1 : f.frame;
                runMs = bSame ? frames[i - 1].ms : 0;
            }
            runMs += f.ms;
            bRunHeld = bRunHeld && f.bHold;
            bRunBlank = bRunBlank || bBlank;
        } else {
            close(f.frame - 1);
        }
        if (f.bHold) held.insert(f.step);
        prev = im;
    }
    close(frames.back().frame);
    EXPECT_EQ(problems, "");
    for (const std::string& step : held) {
        EXPECT_NE(t.steps[step].caption.find("holds still"), std::string::npos) << step << ": " << t.steps[step].caption;
    }
    // The timing of the frames: one after the other, 1/30 s each, except the slow half of the last step.
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].startMs, frames[i - 1].startMs + frames[i - 1].ms, 1) << "frame " << frames[i].frame;
    }
    int nSlow = 0;
    for (const demotest::TourFrame& f : frames) {
        if (f.ms == 100) {
            ++nSlow;
            EXPECT_EQ(f.step, "acceleration");
        } else {
            EXPECT_EQ(f.ms, 33) << "frame " << f.frame;
        }
    }
    EXPECT_GE(nSlow, 10);
}

// A mistake on the command line: one line that names it, where to read more, exit code 2.
TEST(TourTest, UsageErrorsAreOneLineEach) {
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"--bogus", "unknown option \"--bogus\" for tour"},
        {"frob", "unknown command \"frob\""},
        {"tour --steps nosuch", "unknown step \"nosuch\""},
        {"tour --steps 5-99", "step 5-99 is out of range: the steps are numbered 1 to 17"},
        {"tour --steps 0", "step 0 is out of range"},
        {"tour --steps 7-3", "step range 7-3 runs backwards"},
        {"tour --steps ,", "names no step"},
        {"tour --size 10x10", "--size 10x10 is out of range: 16 to 8192"},
        {"tour --size 640", "--size takes WIDTHxHEIGHT"},
        {"tour --size 64x48x2", "--size takes WIDTHxHEIGHT"},
        {"tour --png-level 10", "--png-level 10 is out of range: 0 to 9"},
        {"tour --png-level fast", "--png-level takes a number"},
        {"tour --out", "--out needs a value"},
        {"view --steps 1", "--steps is an option of tour, not of view"},
        {"tour --print-camera", "--print-camera is an option of view, not of tour"},
        {"tour extra", "unexpected argument \"extra\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const demotest::CommandResult r = demotest::Run(demotest::Quote(VANTOR_DEMO_PATH) + " " + c.args);
        EXPECT_EQ(r.iExit, 2);
        EXPECT_EQ(r.output.rfind("vantor-demo: ", 0), 0u) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "more than one line: " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("; see vantor-demo --help\n"), std::string::npos) << r.output;
    }
}

// A folder that cannot be written fails at once: nothing is registered, and nothing reported as done.
TEST(TourTest, AnUnwritableFolderFailsBeforeAnyStepIsReported) {
    demotest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string file = dir.Path() + "/a-file";
    std::ofstream(file) << "not a folder";
    for (const std::string& out : {file, file + "/tour"}) {
        SCOPED_TRACE(out);
        const demotest::CommandResult r =
            demotest::Run("VANTOR_REGISTRY=" + demotest::Quote(dir.Path() + "/registry.reg") + " " +
                          demotest::Quote(VANTOR_DEMO_PATH) + " tour --size 64x48 --no-progress --steps 1 --out " +
                          demotest::Quote(out));
        EXPECT_EQ(r.iExit, 1) << r.output;
        EXPECT_NE(r.output.find("vantor-demo: cannot create"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(" start "), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Wrote"), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/registry.reg")) << "registered for a tour that cannot run";
    }
}

}  // namespace
