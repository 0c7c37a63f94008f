// The words the viewers' windows share: the status line, the frame meter and
// the messages of the mode keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/ViewText.h"

namespace {

// Starting point for the status line cases: a distance of 283.1 in " m", with the other fields
// left at their defaults. The unit brings its own leading space, so an empty unit leaves no gap
// after the number.
demo::StatusInfo Village() {
    demo::StatusInfo s;
    s.dDistance = 283.1;
    s.unit = " m";
    return s;
}

TEST(ViewText, StatusLineSaysModesLengthsWithTheirUnitAndFrameTime) {
    struct Case {
        const char* name;
        demo::StatusInfo s;
        const char* text;
    };
    std::vector<Case> cases;
    cases.push_back({"idle village", Village(), "perspective  distance 283 m  walk  idle  views 0/0"});
    // Each case keeps its own copy of s, so s can be changed for the next one; assigning Village()
    // again clears the modes set before.
    demo::StatusInfo s = Village();
    s.bOrthographic = true;
    // Lengths come out with three significant digits: 2.2630 gives 2.26, 283.1 gives 283 and 9.994
    // gives 9.99.
    s.dDistance = 2.2630;
    s.unit = "";
    s.bDrawing = true;
    s.dMsPerFrame = 16.66;
    cases.push_back({"model without a unit, drawing", s, "orthographic  distance 2.26  walk  16.7 ms per frame  views 0/0"});
    s = Village();
    s.bFly = true;
    s.nViews = 3;
    // The index counts from 0 and the text from 1, so view 1 of 3 reads 2/3.
    s.iView = 1;
    s.bCollision = true;
    // Acceleration and animation are named only when off, which is why the idle case mentions
    // neither.
    s.bAccel = false;
    s.bAnimate = false;
    cases.push_back({"every mode", s, "perspective  distance 283 m  fly  idle  views 2/3  collision  no accel  no anim"});
    s = Village();
    s.dDistance = 9.994;
    s.bTerrain = true;
    s.bGround = true;
    s.dAbove = 1.7;
    cases.push_back({"terrain, ground below", s, "perspective  distance 9.99 m  walk  eye 1.70 m above ground  idle  views 0/0"});
    // bTerrain and dAbove stay set, so bGround alone decides between the height and the no-ground
    // text.
    s.bGround = false;
    cases.push_back({"terrain, no ground", s, "perspective  distance 9.99 m  walk  no ground below  idle  views 0/0"});
    for (const Case& c : cases) EXPECT_EQ(c.text, demo::StatusText(c.s)) << c.name;
}

// The mean over the frames drawn in the last second, idle half a second after the last.
TEST(ViewText, FrameMeterAveragesTheLastSecondOfDrawnFrames) {
    demo::CFrameMeter meter;
    double ms = -1.0;
    EXPECT_FALSE(meter.MsPerFrame(0.0, &ms)) << "nothing drawn yet";
    // Both arguments are in seconds, the time of drawing and the frame's cost; the result is in
    // milliseconds. At 10.9 the mean is (30 + 10 + 20) / 3 = 20, and at 11.2 it is (10 + 20) / 2 =
    // 15.
    meter.Drawn(10.0, 0.030);
    meter.Drawn(10.5, 0.010);
    meter.Drawn(10.9, 0.020);
    struct Case {
        double now;
        bool bDrawing;
        double ms;
    } cases[] = {
        {10.9, true, 20.0},   // all three
        {11.2, true, 15.0},   // the first is more than a second old
        {11.39, true, 15.0},  // the last less than half a second ago
        {11.4, false, 0.0},   // then idle
    };
    for (const Case& c : cases) {
        // Reset so that a mean left by the previous case cannot pass for this one.
        ms = -1.0;
        ASSERT_EQ(c.bDrawing, meter.MsPerFrame(c.now, &ms)) << c.now;
        if (c.bDrawing) {
            EXPECT_NEAR(c.ms, ms, 1e-9) << c.now;
        }
    }
}

TEST(ViewText, MessagesOfTheModeKeysNameTheirLengthsUnits) {
    // The float arguments 0.05f and 1.7f must still print as 0.05 and 1.7, without the digits that
    // widening to double exposes.
    const struct {
        std::string text, want;
    } cases[] = {
        {demo::CollisionMessage(true, 1.0, " m"), "collision detection on (1 m)"},
        {demo::CollisionMessage(true, 0.05f, ""), "collision detection on (0.05)"},
        {demo::CollisionMessage(false, 1.0, " m"), "collision detection off"},
        {demo::TerrainMessage(true, true, 1.7f, " m"), "terrain following on: the eye keeps 1.7 m above the ground"},
        {demo::TerrainMessage(true, false, 0.0, " m"), "terrain following on, but there is no ground below the eye"},
        {demo::TerrainMessage(false, true, 1.7, " m"), "terrain following off"},
        {demo::FlyMessage(false), "walk mode"},
        {demo::AccelMessage(false), "acceleration off: a fixed step per frame"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.want, c.text);
}

TEST(ViewText, HelpTextAlignsThePlainRows) {
    // The second column starts two spaces after the longest key: shift+drag has 10 characters, so
    // H is padded to 12.
    const demo::HelpRows rows = {{"H", "help"}, {"shift+drag", "zoom to a rectangle"}};
    EXPECT_EQ("title\nH           help\nshift+drag  zoom to a rectangle\n", demo::HelpText("title", rows));
    for (const auto& r : demo::ViewHelpRows()) EXPECT_EQ(std::string::npos, r.second.find("(ZoomWindow")) << r.second;
}

}  // namespace
