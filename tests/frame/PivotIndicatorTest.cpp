// The pivot indicator on the reference host: shown at the point an orbit turns
// about, in its colour and size, hidden by the timer a moment after the last
// motion, deleted at final release.
#include <gtest/gtest.h>

#include <vector>

#include "frame/FrameFixture.h"
#include "reference/ReferenceHost.h"
#include "support/TestUtil.h"

namespace {

// Runs navigation calls against a reference host and inspects the overlay elements they leave
// there. Motions about a point show two elements and start a timer; pumping messages after
// advancing the manual clock lets that timer hide them again. Hidden elements stay in the host for
// reuse until the object's final release, so the tests distinguish elements that exist from those
// that are visible.
class PivotIndicator : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformSetManualClock(TRUE, 5000);
        // Taken before the object exists, so that later checks measure only the timers it adds.
        nTimers = PlatformGetThreadTimerCount();
        const float eye[3] = {2, 1, 9}, target[3] = {1, 0, 0}, up[3] = {0, 1, 0};
        ASSERT_EQ(S_OK, host.SetCamera(eye, target, up));
        ASSERT_EQ(S_OK, host.SetWindowSize(400, 200));
        v = vt::CreateVantor<IVantor2>();
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        v4 = vt::Query<IVantor4>(v);
        ASSERT_TRUE(v4);
    }
    void TearDown() override {
        // Both pointers refer to the same object, so both must go before the host can be checked
        // for leftover elements and references.
        v4 = nullptr;
        v = nullptr;
        EXPECT_TRUE(host.ElementIds().empty()) << "elements deleted at final release";
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(nTimers, PlatformGetThreadTimerCount());
        PlatformSetManualClock(FALSE, 0);
    }
    std::vector<DWORD> Visible() const {
        std::vector<DWORD> ids;
        for (DWORD id : host.ElementIds()) {
            refhost::OverlayElement e;
            if (host.GetElement(id, &e) && e.bVisible) ids.push_back(id);
        }
        return ids;
    }
    std::vector<float> Attribute(DWORD id, DWORD attr) const {
        std::vector<float> values;
        // A failed read is recorded but does not stop the caller, so the size has to be asserted
        // before values are indexed.
        EXPECT_TRUE(host.GetElementAttribute(id, attr, &values));
        return values;
    }
    refhost::CReferenceHost host;
    ComPtr<IVantor2> v;
    ComPtr<IVantor4> v4;
    UINT nTimers = 0;
};

TEST_F(PivotIndicator, OffByDefault) {
    // Starts at a value the getter should not return, so reading 0 proves that it wrote the
    // result.
    LONG b = -1;
    EXPECT_EQ(S_OK, v4->GetPivotIndicatorEnabled(&b));
    EXPECT_EQ(0, b);
    EXPECT_EQ(S_OK, v->Examine(0.1f, 0.0f, 0.0f));
    EXPECT_TRUE(host.ElementIds().empty());
    EXPECT_EQ(nTimers, PlatformGetThreadTimerCount());
}

TEST_F(PivotIndicator, ShownAtThePivotInItsColourAndSize) {
    ASSERT_EQ(S_OK, v4->SetPivotIndicatorEnabled(1));
    ASSERT_EQ(S_OK, v4->SetPivotIndicatorColor(0x00336699u));
    ASSERT_EQ(S_OK, v4->SetPivotIndicatorSize(20.0f));
    EXPECT_TRUE(host.ElementIds().empty()) << "nothing until a motion";
    ASSERT_EQ(S_OK, v->Examine(0.1f, 0.05f, 0.0f));
    const std::vector<DWORD> ids = Visible();
    // The marker is made of two elements that share position, scale and colour.
    ASSERT_EQ(2u, ids.size());
    for (DWORD id : ids) {
        // An orbit turns about the target, which is the view's centre.
        const std::vector<float> pos = Attribute(id, HOST_OVERLAY_ATTR_POSITION);
        ASSERT_EQ(2u, pos.size());
        EXPECT_NEAR(0.5f, pos[0], 1e-5);
        EXPECT_NEAR(0.5f, pos[1], 1e-5);
        // Half of 20 pixels across 400 and down 200.
        EXPECT_EQ((std::vector<float>{10.0f / 400.0f, 10.0f / 200.0f}), Attribute(id, HOST_OVERLAY_ATTR_SCALE));
        const std::vector<float> rgb = Attribute(id, HOST_OVERLAY_ATTR_COLOR);
        ASSERT_EQ(3u, rgb.size());
        EXPECT_NEAR(0x99 / 255.0, rgb[0], 1e-6);  // red in the low byte
        EXPECT_NEAR(0x66 / 255.0, rgb[1], 1e-6);
        EXPECT_NEAR(0x33 / 255.0, rgb[2], 1e-6);
    }
    refhost::OverlayElement outer;
    ASSERT_TRUE(host.GetElement(ids[0], &outer));
    EXPECT_EQ(static_cast<DWORD>(HOST_OVERLAY_KIND_LINES), outer.dwKind);
    EXPECT_EQ(outer.points[0], outer.points[outer.points.size() - 2]) << "a closed ring";
}

TEST_F(PivotIndicator, AtThePointAZoomToThePixelKeepsUnderIt) {
    // A wall at z = -5 fills the view: the point under the pixel is picked.
    const float lo[3] = {-100, -100, -6}, hi[3] = {100, 100, -5};
    ASSERT_EQ(S_OK, host.Scene().AddBox(lo, hi));
    const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    ASSERT_EQ(S_OK, host.SetCamera(eye, target, up));
    ASSERT_EQ(S_OK, v4->SetPivotIndicatorEnabled(1));
    for (refhost::Projection projection : {refhost::Projection::Perspective, refhost::Projection::Orthographic}) {
        host.SetProjection(projection);
        // The previous pass moved the camera by zooming, so each projection starts again from the
        // same view.
        ASSERT_EQ(S_OK, host.SetCamera(eye, target, up));
        // The zoom keeps the picked point under the centre of pixel (300, 50) of
        // 400 x 200, so the marker sits there.
        ASSERT_EQ(S_OK, v4->ZoomToPixel(300, 50, 1.5f));
        const std::vector<DWORD> ids = Visible();
        ASSERT_EQ(2u, ids.size());
        const std::vector<float> pos = Attribute(ids[0], HOST_OVERLAY_ATTR_POSITION);
        // Positions are window fractions measured to the pixel's centre: 300.5 / 400 = 0.75125 and
        // 50.5 / 200 = 0.2525.
        EXPECT_NEAR(300.5 / 400.0, pos[0], 1e-4);
        EXPECT_NEAR(50.5 / 200.0, pos[1], 1e-4);
    }
}

TEST_F(PivotIndicator, ShownByTheTurntableAtTheTarget) {
    ASSERT_EQ(S_OK, v4->SetPivotIndicatorEnabled(1));
    ASSERT_EQ(S_OK, v4->SetOrbitStyle(1));
    ASSERT_EQ(S_OK, v4->Orbit(0.1f, 0.05f));
    const std::vector<DWORD> ids = Visible();
    ASSERT_EQ(2u, ids.size());
    const std::vector<float> pos = Attribute(ids[0], HOST_OVERLAY_ATTR_POSITION);
    EXPECT_NEAR(0.5f, pos[0], 1e-5);
    EXPECT_NEAR(0.5f, pos[1], 1e-5);
    // Pan is not about a point: it leaves the indicator as it was.
    PlatformAdvanceClock(1000);
    frame_test::PumpMessages();
    ASSERT_TRUE(Visible().empty());
    ASSERT_EQ(S_OK, v->Pan(0.1f, 0.0f));
    EXPECT_TRUE(Visible().empty());
}

TEST_F(PivotIndicator, HiddenAMomentAfterTheLastMotion) {
    ASSERT_EQ(S_OK, v4->SetPivotIndicatorEnabled(1));
    ASSERT_EQ(S_OK, v->Examine(0.1f, 0.0f, 0.0f));
    ASSERT_EQ(2u, Visible().size());
    EXPECT_EQ(nTimers + 1, PlatformGetThreadTimerCount());
    // Motions keep it up; each restarts the delay.
    for (int i = 0; i < 10; ++i) {
        // Ten steps of 100 ms add up to far more than the delay; the indicator survives only
        // because each Examine starts the delay afresh.
        PlatformAdvanceClock(100);
        frame_test::PumpMessages();
        ASSERT_EQ(S_OK, v->Examine(0.01f, 0.0f, 0.0f));
    }
    EXPECT_EQ(2u, Visible().size());
    // Read after the last motion, so the one extra frame counted below can only come from hiding.
    const uint64_t nFrames = host.FrameCount();
    // Still visible at 350 ms and gone at 450 ms: the delay lies between the two, and the test
    // does not fix its exact value.
    PlatformAdvanceClock(350);
    frame_test::PumpMessages();
    EXPECT_EQ(2u, Visible().size());
    PlatformAdvanceClock(100);
    frame_test::PumpMessages();
    EXPECT_TRUE(Visible().empty());
    EXPECT_EQ(2u, host.ElementIds().size()) << "hidden, kept for the next motion";
    EXPECT_EQ(nFrames + 1, host.FrameCount()) << "one frame to take it off the picture";
    EXPECT_EQ(nTimers, PlatformGetThreadTimerCount());
    // The next motion shows the same elements again.
    ASSERT_EQ(S_OK, v->Examine(0.1f, 0.0f, 0.0f));
    EXPECT_EQ(2u, Visible().size());
    // Still two elements in all, so the hidden ones were reused and no second pair was created.
    EXPECT_EQ(2u, host.ElementIds().size());
}

TEST_F(PivotIndicator, SwitchedOffHidesAtOnce) {
    ASSERT_EQ(S_OK, v4->SetPivotIndicatorEnabled(1));
    ASSERT_EQ(S_OK, v->Examine(0.1f, 0.0f, 0.0f));
    ASSERT_EQ(S_OK, v4->SetPivotIndicatorEnabled(0));
    // The clock has not moved and no message was pumped, so the setter itself hid the elements and
    // removed the timer.
    EXPECT_TRUE(Visible().empty());
    EXPECT_EQ(nTimers, PlatformGetThreadTimerCount());
    ASSERT_EQ(S_OK, v->Examine(0.1f, 0.0f, 0.0f));
    EXPECT_TRUE(Visible().empty());
}

TEST_F(PivotIndicator, Settings) {
    DWORD c = 0;
    float f = 0.0f;
    EXPECT_EQ(S_OK, v4->GetPivotIndicatorColor(&c));
    // With red in the low byte, the default is full red and full green without blue, which is
    // yellow.
    EXPECT_EQ(0x0000FFFFu, c);
    EXPECT_EQ(S_OK, v4->GetPivotIndicatorSize(&f));
    EXPECT_EQ(16.0f, f);
    // Zero, negative and non-finite sizes are refused and the earlier size stays in force.
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        EXPECT_EQ(E_INVALIDARG, v4->SetPivotIndicatorSize(bad)) << bad;
        EXPECT_EQ(S_OK, v4->GetPivotIndicatorSize(&f));
        EXPECT_EQ(16.0f, f);
    }
    // Any positive finite size should pass; fractions of a pixel are not rounded or raised to a
    // minimum.
    EXPECT_EQ(S_OK, v4->SetPivotIndicatorSize(0.5f));
    EXPECT_EQ(S_OK, v4->GetPivotIndicatorSize(&f));
    EXPECT_EQ(0.5f, f);
    EXPECT_EQ(S_OK, v4->SetPivotIndicatorColor(0x00010203u));
    EXPECT_EQ(S_OK, v4->GetPivotIndicatorColor(&c));
    EXPECT_EQ(0x00010203u, c);
    EXPECT_EQ(E_POINTER, v4->GetPivotIndicatorColor(nullptr));
    EXPECT_EQ(E_POINTER, v4->GetPivotIndicatorSize(nullptr));
    EXPECT_EQ(E_POINTER, v4->GetPivotIndicatorEnabled(nullptr));
}

}  // namespace
