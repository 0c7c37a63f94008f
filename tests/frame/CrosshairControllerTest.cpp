// The crosshair controller on its own, over an overlay in memory.
#include <gtest/gtest.h>

#include "MemoryOverlay.h"
#include "frame/CrosshairController.h"

namespace {

using frametest::CMemoryOverlay;
using Floats = std::vector<float>;

// Drives the controller through its public calls and reads the outcome from the overlay handed to
// each call, which keeps the elements in a map and logs every operation. The controller's state
// lasts between calls while the overlay may differ, so a test can make the arms in one overlay and
// then pass another that refuses to open. Order matters: position, colour and width given before
// the first enable reach no overlay, that enable makes the arms with them, and later changes go to
// the arms already there.
TEST(CrosshairController, FirstEnableMakesFourArmsAtTheCentreThenHidesAndShowsThem) {
    CCrosshairController c;
    CMemoryOverlay overlay;
    ASSERT_EQ(S_OK, c.SetEnabled(overlay, TRUE));
    ASSERT_EQ(4, c.ElementCount());
    ASSERT_EQ(4u, overlay.Visible().size());
    // Arms from 0.005 to 0.02 away from the centre; the horizontal ones shortened by the aspect (1 by default).
    const Floats arms[4] = {{0, -0.02f, 0, -0.005f}, {0, 0.005f, 0, 0.02f}, {-0.02f, 0, -0.005f, 0}, {0.005f, 0, 0.02f, 0}};
    // The map is ordered by id and ids are handed out in order of creation, so walking it meets
    // the arms as they were made: below, above, left, right.
    int i = 0;
    for (auto& e : overlay.elements) {
        EXPECT_EQ(arms[i++], e.second.points);
        EXPECT_EQ((Floats{1, 1, 1}), e.second.attributes[HOST_OVERLAY_ATTR_COLOR]) << "white";
        EXPECT_EQ((Floats{1, 1, 1}), e.second.attributes[HOST_OVERLAY_ATTR_COLOR2]);
        EXPECT_EQ((Floats{2}), e.second.attributes[HOST_OVERLAY_ATTR_LINE_WIDTH]);
        EXPECT_EQ((Floats{0.5f, 0.5f}), e.second.attributes[HOST_OVERLAY_ATTR_POSITION]);
    }
    EXPECT_EQ(1, overlay.Count("OpenGraphics"));

    // An empty log makes the later counts cover only the hiding and the second showing, not the
    // first enable that did create elements.
    overlay.log.clear();
    ASSERT_EQ(S_OK, c.SetEnabled(overlay, FALSE));
    EXPECT_TRUE(overlay.Visible().empty());
    EXPECT_EQ(4u, overlay.elements.size()) << "kept until final release";
    ASSERT_EQ(S_OK, c.SetEnabled(overlay, TRUE));
    EXPECT_EQ(4u, overlay.Visible().size());
    EXPECT_EQ(0, overlay.Count("CreateElement")) << "made once";
    EXPECT_EQ(0, overlay.Count("OpenGraphics")) << "showing needs only the overlay";
}

TEST(CrosshairController, OverlayFailuresOnEnable) {
    struct Case {
        const char* name;
        HRESULT hrOverlay, hrGraphics;
        int iRefuseCreate;
        HRESULT hrExpected;
        LONG nElements;
    };
    const Case cases[] = {
        {"no view bound", E_FAIL, S_OK, -1, E_FAIL, 0},
        {"no overlay", E_NOINTERFACE, S_OK, -1, E_NOINTERFACE, 0},
        {"no graphics", S_OK, E_ACCESSDENIED, -1, E_ACCESSDENIED, 0},
        {"an arm refused is left out", S_OK, S_OK, 2, S_OK, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CCrosshairController c;
        CMemoryOverlay overlay;
        overlay.hrOverlay = k.hrOverlay;
        overlay.hrGraphics = k.hrGraphics;
        // Creation calls are counted from 0, so 2 refuses the third arm and leaves three, while -1
        // matches no call.
        overlay.iRefuseCreate = k.iRefuseCreate;
        EXPECT_EQ(k.hrExpected, c.SetEnabled(overlay, TRUE));
        EXPECT_EQ(k.nElements, c.ElementCount());
        EXPECT_EQ(static_cast<size_t>(k.nElements), overlay.Visible().size());
        EXPECT_EQ(TRUE, c.Enabled()) << "only memory running out takes the setting back";
        EXPECT_EQ(k.nElements > 0, c.Created());
        if (FAILED(k.hrExpected)) {
            // The next enable on a reachable overlay makes the arms.
            CMemoryOverlay good;
            // The setting is already TRUE after the failed attempt, so an enable that skipped its
            // work because the value had not changed would never make the arms.
            EXPECT_EQ(S_OK, c.SetEnabled(good, TRUE));
            EXPECT_EQ(4u, good.Visible().size());
        }
    }
    // Made, then the overlay goes away: showing or hiding reports it.
    CCrosshairController c;
    CMemoryOverlay overlay;
    ASSERT_EQ(S_OK, c.SetEnabled(overlay, TRUE));
    CMemoryOverlay gone;
    gone.hrOverlay = E_FAIL;
    // The hide fails, yet the setting still turns FALSE: the result tells of the overlay, not of
    // whether the setting was taken.
    EXPECT_EQ(E_FAIL, c.SetEnabled(gone, FALSE));
    EXPECT_EQ(FALSE, c.Enabled());
}

TEST(CrosshairController, PositionAndScaleFollowTheWindow) {
    struct Case {
        const char* name;
        bool bViewport;
        LONG lWidth, lHeight;
        LONG x, y;
        Floats pos, scale;
        INT iKeptWidth, iKeptHeight;
    };
    const Case cases[] = {
        {"wide: the aspect 0.5 stretches y", true, 400, 200, 100, 50, {0.25f, 0.25f}, {1.0f, 2.0f}, 400, 200},
        {"tall: the aspect 2 stretches x", true, 200, 400, 50, 300, {0.25f, 0.75f}, {2.0f, 1.0f}, 200, 400},
        {"a minimised view keeps the last size", true, 0, 0, 100, 50, {0.5f, 0.25f}, {1.0f, 1.0f}, 200, 200},
        {"no viewport keeps it too", false, 400, 200, 100, 50, {0.5f, 0.25f}, {1.0f, 1.0f}, 200, 200},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CCrosshairController c;
        CMemoryOverlay overlay;
        motiontest::CMemoryView view;
        view.bViewport = k.bViewport;
        view.lWidth = k.lWidth;
        view.lHeight = k.lHeight;
        // Enabling comes first, so the arms are made with the aspect still 1 and the scale
        // attribute has to make up for the real one.
        ASSERT_EQ(S_OK, c.SetEnabled(overlay, TRUE));
        // The position is the pixel divided by the kept size: 100 of 400 and 50 of 200 both give
        // 0.25. The aspect is height over width, so 400 by 200 gives 0.5 and y is scaled by 1 /
        // 0.5 = 2. Without a usable size the kept 200 by 200 gives 100 / 200 = 0.5 and a scale of
        // 1.
        c.SetPos(overlay, view, k.x, k.y);
        EXPECT_EQ(k.iKeptWidth, c.ViewWidth());
        EXPECT_EQ(k.iKeptHeight, c.ViewHeight());
        for (auto& e : overlay.elements) {
            EXPECT_EQ(k.pos, e.second.attributes[HOST_OVERLAY_ATTR_POSITION]);
            EXPECT_EQ(k.scale, e.second.attributes[HOST_OVERLAY_ATTR_SCALE]);
        }
    }
    // Arms made after the size is known are shortened across by its aspect.
    CCrosshairController c;
    CMemoryOverlay overlay;
    frametest::CMemoryWindow window;
    c.SetPos(overlay, window.view, 0, 0);
    EXPECT_TRUE(overlay.log.empty()) << "nothing to draw yet";
    EXPECT_EQ((motiontest::CMemoryView::Log{"GetWindowSize"}), window.view.log);
    ASSERT_EQ(S_OK, c.SetEnabled(overlay, TRUE));
    // Ids start at 1, so 3 is the left arm. The aspect of 400 by 200 is 0.5, which turns -0.02
    // into -0.01 and -0.005 into -0.0025.
    EXPECT_EQ((Floats{-0.01f, 0, -0.0025f, 0}), overlay.elements[3].points);
}

TEST(CrosshairController, ColourAndWidthApplyToTheArmsMade) {
    CCrosshairController c;
    CMemoryOverlay overlay;
    c.SetColor(overlay, 0x00336699u);
    c.SetLineWidth(overlay, 5);
    EXPECT_TRUE(overlay.log.empty()) << "nothing made, nothing to update";
    EXPECT_EQ(0x00336699u, c.Color());
    EXPECT_EQ(5, c.LineWidth());
    ASSERT_EQ(S_OK, c.SetEnabled(overlay, TRUE));
    // COLORREF: red in the low byte.
    const float k = 1.0f / 255.0f;  // the channels in float, as the component works them out
    // The vectors are compared exactly, so the expected channels multiply by the same float
    // reciprocal; dividing by 255 could differ in the last bit.
    const Floats rgb = {0x99 * k, 0x66 * k, 0x33 * k};
    for (auto& e : overlay.elements) {
        EXPECT_EQ(rgb, e.second.attributes[HOST_OVERLAY_ATTR_COLOR]);
        EXPECT_EQ((Floats{5}), e.second.attributes[HOST_OVERLAY_ATTR_LINE_WIDTH]);
    }
    // The arms exist now, so both setters have to write through to them instead of only storing
    // the value.
    c.SetColor(overlay, 0x000000FFu);
    c.SetLineWidth(overlay, 1);
    for (auto& e : overlay.elements) {
        EXPECT_EQ((Floats{1, 0, 0}), e.second.attributes[HOST_OVERLAY_ATTR_COLOR2]);
        EXPECT_EQ((Floats{1}), e.second.attributes[HOST_OVERLAY_ATTR_LINE_WIDTH]);
    }
}

TEST(CrosshairController, DeleteTakesTheArmsOutOfAReachableOverlay) {
    CCrosshairController c;
    CMemoryOverlay overlay;
    ASSERT_EQ(S_OK, c.SetEnabled(overlay, TRUE));
    CMemoryOverlay gone;
    gone.hrOverlay = E_FAIL;
    // A failed delete must not forget the elements, or the later call with the reachable overlay
    // would have nothing left to remove.
    c.Delete(gone);
    EXPECT_EQ(4, c.ElementCount()) << "an unreachable overlay keeps them";
    c.Delete(overlay);
    EXPECT_TRUE(overlay.elements.empty());
    EXPECT_EQ(0, c.ElementCount());
    EXPECT_FALSE(c.Created());
}

}  // namespace
