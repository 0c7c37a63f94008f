/*
 * Checks how far Pan and Slide ask the host to move the camera, by comparing the arguments
 * recorded for Translate with vectors worked out by hand. The fixture fixes the host's view before
 * binding, so a pan amount is a fraction of a known width or height. Slide does not read those
 * extents: it works from the above height and the host's frame times. The translation percentage
 * affects both, but only while the transformation limit is on; acceleration scales Pan alone.
 * Settings and recorded calls persist within a test, so the table rows set the limit again and
 * clear the call list first.
 */
#include "MotionFixture.h"

namespace {

using motiontest::ArgsNear;

// A view 40 wide and 20 high at the target: orthographic height 20, aspect 2.
class Translation : public motiontest::BoundFixture {
protected:
    void SetUp() override {
        host.pose.projection = fake::Projection::Orthographic;
        host.pose.height = 20;
        host.aspect = 2;
        BoundFixture::SetUp();
        Bind();
    }
};

// In this view x moves by -fX × 40 and y by fY × 20: the third row gives 0.25 × 40 = 10 and -1 ×
// 20 = -20. The fourth row halves both amounts at 50 percent; the fifth has the same percentage
// with the limit off and gets the full move.
TEST_F(Translation, PanTable) {
    struct Case {
        LONG bLimit;
        float fPercent;
        float fX, fY;
        std::vector<double> translation;
    } cases[] = {
        {0, 100, 0.5f, 0, {-20, 0, 0}},  // the width comes negated: the scene follows the pointer
        {0, 100, 0, 0.5f, {0, 10, 0}},
        {0, 100, -0.25f, -1, {10, -20, 0}},
        {1, 50, 0.5f, 0.5f, {-10, 5, 0}},
        {0, 50, 0.5f, 0.5f, {-20, 10, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(c.bLimit));
        ASSERT_EQ(S_OK, v->SetTranslationPercentage(c.fPercent));
        host.ClearCalls();
        EXPECT_EQ(S_OK, v->Pan(c.fX, c.fY));
        EXPECT_EQ(1u, host.Count("Translate"));
        EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "Translate"), c.translation)) << c.fX << ", " << c.fY;
        ExpectOnlyBindingHeld();
    }
    EXPECT_EQ(0u, host.Count("Redraw"));
}

TEST_F(Translation, PanReturnsTheTranslateResult) {
    host.SetResult("Translate", E_UNEXPECTED);
    EXPECT_EQ(E_UNEXPECTED, v->Pan(0.1f, 0));
    host.SetResult("Translate", S_OK);
    // Extents that cannot be read fall back to their defaults and are not reported.
    host.SetResult("GetState", E_FAIL);
    EXPECT_EQ(S_OK, v->Pan(0.1f, 0));
}

// Until a timer tick arrives the accelerated amounts come out as zero. The move is still sent to
// the host and its success returned, so a zero Translate is expected here, not a missing one.
TEST_F(Translation, PanAcceleratedBeforeTheFirstTickDoesNotMove) {
    ASSERT_EQ(S_OK, v->SetAccelEnabled(1));
    EXPECT_EQ(S_OK, v->Pan(0.5f, 0.5f));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "Translate"), {0, 0, 0}));
}

// The expected values follow fX × |fX| × 100 × above height × frame time, and likewise for fY. In
// the last row 100 × 1 × 0.1 = 10, so x is -0.25 × 10 = -2.5 and y is 0.0625 × 10 = 0.625. The
// sign survives the squaring, and x is not negated as it is in Pan.
TEST_F(Translation, SlideTable) {
    ComPtr<INavTerrain> terrain = vt::Query<INavTerrain>(v);
    struct Case {
        float fAbove;
        double t1, t2;
        LONG bLimit;
        float fX, fY;
        std::vector<double> translation;
    } cases[] = {
        {2, 0, 0.05, 0, 0.5f, -1, {2.5, -10, 0}},
        {2, 0.02, 0.03, 0, 0.5f, -1, {2.5, -10, 0}},  // the two frame times are summed
        {0, 0, 0.05, 0, 0.5f, -1, {0, 0, 0}},
        {2, 0, 0.05, 1, 0.5f, -1, {1.25, -5, 0}},     // 50 percent
        {1, 0, 0.1, 0, -0.5f, 0.25f, {-2.5, 0.625, 0}},
    };
    // Set once for the whole table: only the row that turns the limit on is halved by it.
    ASSERT_EQ(S_OK, v->SetTranslationPercentage(50));
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, terrain->SetAboveHeight(c.fAbove));
        ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(c.bLimit));
        host.frameTime1 = c.t1;
        host.frameTime2 = c.t2;
        host.ClearCalls();
        EXPECT_EQ(S_OK, v3->Slide(c.fX, c.fY));
        EXPECT_EQ((std::vector<std::string>{"GetFrameTimes", "Translate"}), host.Sequence());
        EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "Translate"), c.translation)) << c.fAbove << " " << c.t1 + c.t2;
        ExpectOnlyBindingHeld();
    }
    // Acceleration does not apply to the slide.
    ASSERT_EQ(S_OK, v->SetAccelEnabled(1));
    ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(0));
    ASSERT_EQ(S_OK, terrain->SetAboveHeight(2));
    host.frameTime1 = 0;
    host.frameTime2 = 0.05;
    host.ClearCalls();
    EXPECT_EQ(S_OK, v3->Slide(0.5f, -1));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "Translate"), {2.5, -10, 0}));
    // Without frame times there is no motion; the failure is not reported.
    host.SetResult("GetFrameTimes", E_FAIL);
    // Without this, ArgsOf would still find the earlier successful slide instead of the zero move.
    host.ClearCalls();
    EXPECT_EQ(S_OK, v3->Slide(0.5f, -1));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "Translate"), {0, 0, 0}));
    host.SetResult("Translate", E_UNEXPECTED);
    EXPECT_EQ(E_UNEXPECTED, v3->Slide(0.5f, -1));
}

// A host without the viewport interface makes binding fail, and a later Slide must fail before it
// calls that host at all.
TEST_F(Translation, SlideNeedsTheViewport) {
    ComPtr<IVantor2> other = vt::CreateVantor();
    ComPtr<IVantor3> other3 = vt::Query<IVantor3>(other);
    fake::FakeHost noViewport;
    noViewport.SetMissing("IHostViewport");
    EXPECT_EQ(E_NOINTERFACE, other->SetView3DObjectInterface(noViewport.View()));
    noViewport.ClearCalls();
    EXPECT_EQ(E_FAIL, other3->Slide(0.5f, 0.5f));
    EXPECT_EQ(0u, noViewport.Calls().size());
    // Both pointers refer to one object, so both must go before the host's references are counted.
    other3 = nullptr;
    other = nullptr;
    EXPECT_EQ(0, noViewport.LiveReferences());
}

// Needs the timer service and the platform's manual clock and timers.
TEST_F(Translation, PanAcceleratedAfterATick) {
    TickTimer();
    ASSERT_EQ(S_OK, v->SetAccelEnabled(1));
    // k = 1 × 0.04 scales the extents, then the limit applies.
    EXPECT_EQ(S_OK, v->Pan(0.5f, 0.5f));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "Translate"), {-0.8, 0.4, 0}));
    ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(1));
    ASSERT_EQ(S_OK, v->SetTranslationPercentage(50));
    EXPECT_EQ(S_OK, v->Pan(0.5f, 0.5f));
    // The call list was not cleared after the first pan, so index 1 selects the second one: half
    // of -0.8 and 0.4.
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "Translate", 1), {-0.4, 0.2, 0}));
    ExpectOnlyBindingHeld();
}

}  // namespace
