// The pivot indicator on its own, over an overlay and a projection in memory,
// on the frame clock (the pump clock's timer: PivotIndicatorTimerTest.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MemoryOverlay.h"
#include "frame/PivotIndicator.h"

namespace {

using frametest::CMemoryOverlay;
using frametest::CMemoryProjection;
using Floats = std::vector<float>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

void CALLBACK NoTick(HWND, UINT, UINT_PTR, DWORD) {}

CComponentClock FrameClock() {
    CComponentClock clock;
    clock.SetMode(CComponentClock::kFrames);
    return clock;
}

TEST(PivotIndicatorProjection, PlacesWorldPointsInTheView) {
    struct Case {
        const char* name;
        bool bPerspective;
        float fFovOrHeight, fAspect;
        Vec3 p;
        bool bPlaced;
        float fX, fY;
    };
    // The eye at z = 10 looks down -z; a 90 degree field of view is 10 units half-height at the origin.
    const Case cases[] = {
        {"the centre", true, 90.0f, 1.0f, Vec3(0, 0, 0), true, 0.5f, 0.5f},
        {"right and up", true, 90.0f, 1.0f, Vec3(5, 5, 0), true, 0.75f, 0.25f},
        {"the aspect narrows x", true, 90.0f, 2.0f, Vec3(10, 0, 0), true, 0.75f, 0.5f},
        {"behind the eye", true, 90.0f, 1.0f, Vec3(0, 0, 11), false, 0, 0},
        {"in the eye's plane", true, 90.0f, 1.0f, Vec3(1, 0, 10), false, 0, 0},
        {"orthographic: half the height", false, 8.0f, 1.0f, Vec3(2, -2, 50), true, 0.75f, 0.75f},
        {"orthographic of no height", false, 0.0f, 1.0f, Vec3(0, 0, 0), false, 0, 0},
        {"no finite position", true, 1e-30f, 1.0f, Vec3(3e38f, 0, 0), false, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CMemoryProjection camera;
        ViewProjection v = camera.view;
        v.bPerspective = k.bPerspective;
        v.fFovOrHeight = k.fFovOrHeight;
        v.fAspect = k.fAspect;
        float fX = -1.0f, fY = -1.0f;
        EXPECT_EQ(k.bPlaced, ProjectToView(v, k.p, &fX, &fY));
        if (k.bPlaced) {
            EXPECT_FLOAT_EQ(k.fX, fX);
            EXPECT_FLOAT_EQ(k.fY, fY);
        }
    }
}

TEST(PivotIndicatorController, ShowsTwoCirclesAtThePointInItsColourAndSize) {
    CPivotIndicator pivot(&NoTick);
    CMemoryOverlay overlay;
    CMemoryProjection camera;
    frametest::CMemoryWindow window;
    const CComponentClock clock = FrameClock();
    pivot.SetColor(0x00336699u);
    ASSERT_EQ(S_OK, pivot.SetSize(20.0f));
    pivot.Show(overlay, window.view, camera, clock, Vec3(5, 5, 0), 200, 200);
    ASSERT_EQ(2u, overlay.Visible().size());
    EXPECT_TRUE(pivot.Shown());
    EXPECT_TRUE(pivot.Fading(clock));
    EXPECT_FALSE(pivot.Timer().Running()) << "the frame clock needs no timer";
    // The outer circle (24 segments, radius 1) and the inner ring (8, radius 0.2), closed.
    EXPECT_EQ(50u, overlay.elements[1].points.size());
    EXPECT_EQ(18u, overlay.elements[2].points.size());
    EXPECT_FLOAT_EQ(0.2f, overlay.elements[2].points[0]);
    const float k = 1.0f / 255.0f;  // the channels in float, as the component works them out
    const Floats rgb = {0x99 * k, 0x66 * k, 0x33 * k};
    for (auto& e : overlay.elements) {
        EXPECT_EQ((Floats{0.75f, 0.25f}), e.second.attributes[HOST_OVERLAY_ATTR_POSITION]);
        // Half of 20 pixels across 400 and down 200.
        EXPECT_EQ((Floats{10.0f / 400.0f, 10.0f / 200.0f}), e.second.attributes[HOST_OVERLAY_ATTR_SCALE]);
        EXPECT_EQ(rgb, e.second.attributes[HOST_OVERLAY_ATTR_COLOR]);
        EXPECT_EQ(rgb, e.second.attributes[HOST_OVERLAY_ATTR_COLOR2]);
        EXPECT_EQ((Floats{2.0f}), e.second.attributes[HOST_OVERLAY_ATTR_LINE_WIDTH]);
    }
    // A second motion moves the elements it made: no new ones, shown once.
    overlay.log.clear();
    pivot.Show(overlay, window.view, camera, clock, Vec3(0, 0, 0), 200, 200);
    EXPECT_EQ(0, overlay.Count("CreateElement"));
    EXPECT_EQ(0, overlay.Count("Visible"));
    EXPECT_EQ((Floats{0.5f, 0.5f}), overlay.Attribute(1, HOST_OVERLAY_ATTR_POSITION));
}

TEST(PivotIndicatorController, TheViewSizeAssumedWithoutOneFromTheHost) {
    struct Case {
        const char* name;
        bool bViewport;
        LONG lWidth, lHeight;
        Floats scale;
    };
    const Case cases[] = {
        {"the host's", true, 400, 200, {8.0f / 400.0f, 8.0f / 200.0f}},
        {"no viewport", false, 400, 200, {8.0f / 320.0f, 8.0f / 240.0f}},
        {"an empty window", true, 0, 200, {8.0f / 320.0f, 8.0f / 240.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CPivotIndicator pivot(&NoTick);
        CMemoryOverlay overlay;
        CMemoryProjection camera;
        frametest::CMemoryWindow window;
        window.view.bViewport = k.bViewport;
        window.view.lWidth = k.lWidth;
        window.view.lHeight = k.lHeight;
        pivot.Show(overlay, window.view, camera, FrameClock(), Vec3(0, 0, 0), 320, 240);
        EXPECT_EQ(k.scale, overlay.Attribute(1, HOST_OVERLAY_ATTR_SCALE));
    }
}

TEST(PivotIndicatorController, PointsWithoutAPlaceHideIt) {
    struct Case {
        const char* name;
        Vec3 p;
        HRESULT hrProjection;
        int nReads;  // of the camera
    };
    const Case cases[] = {
        {"not finite", Vec3(kNaN, 0, 0), S_OK, 0},
        {"infinite", Vec3(0, kInf, 0), S_OK, 0},
        {"behind the eye", Vec3(0, 0, 20), S_OK, 1},
        {"the camera unreadable", Vec3(0, 0, 0), E_FAIL, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CPivotIndicator pivot(&NoTick);
        CMemoryOverlay overlay;
        CMemoryProjection camera;
        frametest::CMemoryWindow window;
        const CComponentClock clock = FrameClock();
        pivot.Show(overlay, window.view, camera, clock, Vec3(0, 0, 0), 200, 200);
        ASSERT_TRUE(pivot.Shown());
        camera.nReads = 0;
        camera.hrProjection = k.hrProjection;
        pivot.Show(overlay, window.view, camera, clock, k.p, 200, 200);
        EXPECT_EQ(k.nReads, camera.nReads);
        // A point that is not a number leaves the last one shown; one out of view hides it.
        const bool bHidden = k.nReads > 0;
        EXPECT_EQ(!bHidden, pivot.Shown());
        EXPECT_EQ(bHidden ? 0u : 2u, overlay.Visible().size());
    }
}

TEST(PivotIndicatorController, FadesAfterTheDelaySinceTheLastMotion) {
    CPivotIndicator pivot(&NoTick);
    CMemoryOverlay overlay;
    CMemoryProjection camera;
    frametest::CMemoryWindow window;
    CComponentClock clock = FrameClock();
    clock.Advance(1.0);
    pivot.Show(overlay, window.view, camera, clock, Vec3(0, 0, 0), 200, 200);
    clock.Advance(0.3);
    pivot.ShowAtTarget(overlay, window.view, camera, clock, 200, 200);  // a later motion restarts the delay
    clock.Advance(0.399);
    EXPECT_FALSE(pivot.FadeIfIdle(overlay, clock));
    EXPECT_EQ(2u, overlay.Visible().size());
    clock.Advance(0.001);
    EXPECT_TRUE(pivot.FadeIfIdle(overlay, clock)) << "400 ms after the last motion";
    EXPECT_TRUE(overlay.Visible().empty());
    EXPECT_FALSE(pivot.Fading(clock));
    EXPECT_FALSE(pivot.FadeIfIdle(overlay, clock)) << "nothing more to remove";
    // A new clock restarts the delay.
    pivot.Show(overlay, window.view, camera, clock, Vec3(0, 0, 0), 200, 200);
    clock.Advance(1.0);
    pivot.RestartDelay(clock.NowMs());
    EXPECT_FALSE(pivot.FadeIfIdle(overlay, clock));
    // Switched off, it hides at once.
    pivot.SetEnabled(overlay, 1);
    EXPECT_EQ(TRUE, pivot.Enabled());
    pivot.SetEnabled(overlay, 0);
    EXPECT_EQ(FALSE, pivot.Enabled());
    EXPECT_TRUE(overlay.Visible().empty());
    EXPECT_EQ(2u, overlay.elements.size()) << "kept until final release";
}

TEST(PivotIndicatorController, OverlayFailuresAndTheTargetUnread) {
    CPivotIndicator pivot(&NoTick);
    CMemoryProjection camera;
    frametest::CMemoryWindow window;
    const CComponentClock clock = FrameClock();
    CMemoryOverlay noGraphics;
    noGraphics.hrGraphics = E_FAIL;
    pivot.Show(noGraphics, window.view, camera, clock, Vec3(0, 0, 0), 200, 200);
    EXPECT_FALSE(pivot.Shown());
    EXPECT_TRUE(noGraphics.elements.empty());

    CMemoryOverlay refusing;
    refusing.iRefuseCreate = 0;  // the outer circle is left out
    pivot.Show(refusing, window.view, camera, clock, Vec3(0, 0, 0), 200, 200);
    EXPECT_EQ(1, pivot.ElementCount());
    EXPECT_TRUE(pivot.Shown());
    EXPECT_EQ(18u, refusing.elements.begin()->second.points.size());

    CPivotIndicator other(&NoTick);
    CMemoryOverlay overlay;
    camera.hrTarget = E_FAIL;
    other.ShowAtTarget(overlay, window.view, camera, clock, 200, 200);
    EXPECT_TRUE(overlay.log.empty());
    EXPECT_FALSE(other.Shown());
}

TEST(PivotIndicatorController, SizeRefusals) {
    CPivotIndicator pivot(&NoTick);
    for (float f : {0.0f, -1.0f, kNaN, kInf, -kInf}) {
        EXPECT_EQ(E_INVALIDARG, pivot.SetSize(f)) << f;
        EXPECT_EQ(16.0f, pivot.Size());
    }
    EXPECT_EQ(S_OK, pivot.SetSize(0.5f));
    EXPECT_EQ(0.5f, pivot.Size());
}

TEST(PivotIndicatorController, DeleteTakesTheElementsOut) {
    CPivotIndicator pivot(&NoTick);
    CMemoryOverlay overlay;
    pivot.Delete(overlay);
    EXPECT_TRUE(overlay.log.empty()) << "nothing made, nothing asked of the host";
    CMemoryProjection camera;
    frametest::CMemoryWindow window;
    pivot.Show(overlay, window.view, camera, FrameClock(), Vec3(0, 0, 0), 200, 200);
    pivot.Delete(overlay);
    EXPECT_TRUE(overlay.elements.empty());
    EXPECT_EQ(0, pivot.ElementCount());
    EXPECT_FALSE(pivot.Shown());
    // Made again by the next motion.
    pivot.Show(overlay, window.view, camera, FrameClock(), Vec3(0, 0, 0), 200, 200);
    EXPECT_EQ(2u, overlay.Visible().size());
}

}  // namespace
