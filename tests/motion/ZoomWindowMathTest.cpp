// Zoom to window: the rectangle maths on its own.
#include <gtest/gtest.h>

#include <cmath>

#include "motion/ZoomWindowMath.h"

// The arguments are top, left, bottom, right, and one thin side is enough. The first rectangle is
// 0.6 wide but only 0.00005 high, the second has no width at all, and the third, 0.01 on both
// sides, still counts as a real rectangle.
TEST(ZoomWindowMath, ThinRectanglesAreNotZoomedTo) {
    EXPECT_TRUE(IsZoomWindowTooThin(0.5f, 0.2f, 0.50005f, 0.8f));
    EXPECT_TRUE(IsZoomWindowTooThin(0.2f, 0.5f, 0.8f, 0.5f));
    EXPECT_FALSE(IsZoomWindowTooThin(0.2f, 0.2f, 0.21f, 0.21f));
}

TEST(ZoomWindowMath, TheRectangleCentreMovesToTheViewCentreAndItsLargerSideFillsTheView) {
    const struct {
        const char* name;
        float fTop, fLeft, fBottom, fRight;
        bool bPointMode;
        // The new distance is the larger side times the old distance: the tall rectangle gives 0.8
        // x 10 = 8. Point mode also puts the change into fDz, 8 - 10 = -2, while target mode
        // leaves fDz at 0.
        float fDx, fDy, fDz, fNewDist;
    } cases[] = {
        // Distance 10, view height 4, aspect 1.5.
        {"centred half, point mode", 0.25f, 0.25f, 0.75f, 0.75f, true, 0.0f, 0.0f, -5.0f, 5.0f},
        {"centred half, target mode", 0.25f, 0.25f, 0.75f, 0.75f, false, 0.0f, 0.0f, 0.0f, 5.0f},
        {"upper left quarter", 0.0f, 0.0f, 0.5f, 0.5f, false, 1.5f * 4.0f * -0.25f, 4.0f * 0.25f, 0.0f, 5.0f},
        {"dragged toward the upper left", 0.5f, 0.5f, 0.0f, 0.0f, false, 1.5f * 4.0f * -0.25f, 4.0f * 0.25f, 0.0f, 5.0f},
        {"tall rectangle: its height counts", 0.1f, 0.45f, 0.9f, 0.55f, true, 0.0f, 0.0f, -2.0f, 8.0f},
        {"lower right, wider than the view", 0.5f, 0.5f, 1.0f, 1.5f, false, 1.5f * 4.0f * 0.5f, -4.0f * 0.25f, 0.0f, 10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZoomWindowMove m = ZoomWindowMoveFor(c.fTop, c.fLeft, c.fBottom, c.fRight, 10.0f, 4.0f, 1.5f, c.bPointMode);
        EXPECT_NEAR(c.fDx, m.fDx, 1e-5);
        EXPECT_NEAR(c.fDy, m.fDy, 1e-5);
        EXPECT_NEAR(c.fDz, m.fDz, 1e-5);
        EXPECT_NEAR(c.fNewDist, m.fNewDist, 1e-5);
        EXPECT_NEAR(c.fNewDist / 10.0f * 4.0f, m.fNewHeight, 1e-5);  // the height scales with the distance
    }
}

TEST(ZoomWindowMath, PerspectiveHeightIsTwiceTheDistanceTimesTheHalfAngleTangent) {
    EXPECT_NEAR(2.0 * 10.0, ZoomWindowPerspectiveHeight(90.0f, 10.0f), 1e-4);
    EXPECT_NEAR(2.0 * 3.0 * std::tan(14.0 * 3.14159265358979 / 180.0), ZoomWindowPerspectiveHeight(28.0f, 3.0f), 1e-5);
    // A negative field of view is taken half a turn on, not mirrored.
    EXPECT_NEAR(2.0 * 10.0 * std::tan(-1.0 + 3.1415927), ZoomWindowPerspectiveHeight(static_cast<float>(-1.0 / 0.008726646), 10.0f), 1e-3);
    // Twice 3e38 exceeds the largest float, and the overflow comes back as infinity instead of
    // being clamped.
    EXPECT_TRUE(std::isinf(ZoomWindowPerspectiveHeight(90.0f, 3e38f)));
}
