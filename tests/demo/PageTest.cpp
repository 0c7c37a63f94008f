// The tour's index.html in Debian's headless Chromium, opened from a file:// URL
// with no server: a contact-sheet cell leads to its step, the Play button plays
// the step's frames for as long as each lasted and stops on its last one, and
// the left arrow steps a frame back (page_in_chromium.py drives the browser).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DemoTestUtil.h"

namespace {

std::string SourceDir() {
    const std::string file = __FILE__;
    return file.substr(0, file.find_last_of('/'));
}

struct Seen {
    double t = 0;
    std::string state;
    int frame = 0;
    std::string src;
};

TEST(PageTest, AStepPlaysItsFramesInTimeAndStopsOnTheLast) {
    for (const char* program : {"chromium", "python3"}) {
        ASSERT_TRUE(demotest::HaveProgram(program)) << program << " is missing (scripts/test.sh installs it)";
    }
    demotest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string out = dir.Path() + "/tour";
    const demotest::CommandResult tour =
        demotest::Run("VANTOR_REGISTRY=" + demotest::Quote(dir.Path() + "/registry.reg") + " " +
                      demotest::Quote(VANTOR_DEMO_PATH) + " tour --size 160x120 --no-progress --png-level 1 --steps " +
                      "start,acceleration --out " + demotest::Quote(out));
    ASSERT_EQ(tour.iExit, 0) << tour.output;
    const std::vector<demotest::TourFrame> frames = demotest::ReadFrames(out + "/frames.tsv");
    const std::string profile = dir.Path() + "/profile";
    ASSERT_EQ(demotest::Run("mkdir -p " + demotest::Quote(profile)).iExit, 0);
    // The browser's own sanitizer-free process; the test's environment must not reach it.
    const demotest::CommandResult run =
        demotest::Run("env -u LD_PRELOAD -u ASAN_OPTIONS python3 " + demotest::Quote(SourceDir() + "/page_in_chromium.py") +
                      " \"$(command -v chromium)\" " + demotest::Quote(out + "/index.html") + " acceleration " +
                      demotest::Quote(profile));
    ASSERT_EQ(run.iExit, 0) << run.output;
    std::map<std::string, std::string> report;
    std::vector<Seen> seen;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string name = line.substr(0, space);
        if (name == "seen") {
            Seen s;
            char state[32] = "", src[128] = "";
            if (std::sscanf(line.c_str(), "seen %lf %31s %d %127s", &s.t, state, &s.frame, src) == 4) {
                s.state = state, s.src = src;
                seen.push_back(s);
            }
        } else {
            report[name] = line.substr(space + 1);
        }
    }
    ASSERT_EQ(report.count("error"), 0u) << report["error"] << "\n" << run.output;
    const int first = std::stoi(report["first"]), last = std::stoi(report["last"]);
    ASSERT_EQ(last, static_cast<int>(frames.size()));
    ASSERT_LT(first + 30, last);
    EXPECT_EQ(report["state_before"], "poster");
    EXPECT_EQ(report["hash_after_sheet_click"], "#acceleration");

    // The frames advance from the step's first, in order, each shown by its own file...
    ASSERT_GE(seen.size(), 10u) << run.output;
    EXPECT_EQ(seen.front().frame, first);
    int distinct = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        char src[40];
        std::snprintf(src, sizeof src, "frames/frame_%05d.png", seen[i].frame);
        EXPECT_EQ(seen[i].src, src);
        if (i > 0) {
            EXPECT_GE(seen[i].frame, seen[i - 1].frame) << "at " << seen[i].t << " s";
        }
        distinct += i == 0 || seen[i].frame != seen[i - 1].frame;
    }
    EXPECT_GT(distinct, (last - first) / 2) << "frames skipped or never shown";
    // ...and stop on the last one, which stays.
    EXPECT_EQ(seen.back().state, "stopped") << run.output;
    EXPECT_EQ(seen.back().frame, last);
    EXPECT_EQ(report["state_after_stop"], "stopped");
    EXPECT_EQ(std::stoi(report["frame_after_stop"]), last);
    // At the frames' own times: the slow half of this step lasts 1/10 s a frame, so the whole
    // step takes its tour time, not its frame count at 30 frames per second.
    const double tourSeconds = (frames[last - 1].startMs + frames[last - 1].ms - frames[first - 1].startMs) / 1000.0;
    const double atThirty = (last - first + 1) / 30.0;
    ASSERT_GT(tourSeconds, atThirty + 0.5);
    EXPECT_GT(std::stod(report["play_seconds"]), tourSeconds - 0.25);
    EXPECT_LT(std::stod(report["play_seconds"]), tourSeconds + 3.0);
    // The left arrow: one frame back, paused, ready to play again.
    EXPECT_EQ(std::stoi(report["frame_after_left"]), last - 1);
    EXPECT_EQ(report["state_after_left"], "paused");
    EXPECT_EQ(report["button_after_left"], "Play");
}

}  // namespace
