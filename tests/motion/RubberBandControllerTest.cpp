// The rubber band controller on its own: an overlay that logs the rectangles
// stands in for the window, so each case shows what is drawn and kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "motion/RubberBandController.h"

namespace {

struct Drawn {
    HWND hWnd;
    LONG left, top, right, bottom;
    bool operator==(const Drawn& o) const {
        return hWnd == o.hWnd && left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

std::ostream& operator<<(std::ostream& os, const Drawn& d) {
    return os << d.hWnd << " " << d.left << "," << d.top << " " << d.right << "," << d.bottom;
}

class CLoggingOverlay final : public IWindowOverlay {
public:
    std::vector<Drawn> drawn;
    void InvertFocusRect(HWND hWnd, const RECT& rc) override { drawn.push_back({hWnd, rc.left, rc.top, rc.right, rc.bottom}); }
};

HWND Window(int i) { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x1000 * i)); }

TEST(RubberBandController, ADragRemovesThePreviousRectangleAndKeepsTheNewOneForEachFrame) {
    CRubberBandController band;
    CLoggingOverlay overlay;
    // The first call of a drag: the previous rectangle is the empty one at the origin.
    ASSERT_EQ(S_OK, band.Drag(overlay, Window(1), 10, 20, 10, 20, 50, 60));
    EXPECT_EQ((std::vector<Drawn>{{Window(1), 10, 20, 10, 20}, {Window(1), 10, 20, 50, 60}}), overlay.drawn);
    EXPECT_TRUE(band.Shown());

    // Every rendered frame draws the kept rectangle again.
    overlay.drawn.clear();
    band.Redraw(overlay);
    band.Redraw(overlay);
    EXPECT_EQ((std::vector<Drawn>{{Window(1), 10, 20, 50, 60}, {Window(1), 10, 20, 50, 60}}), overlay.drawn);

    // Dragged past the origin to the upper left: drawn as its mirror, left above right.
    overlay.drawn.clear();
    ASSERT_EQ(S_OK, band.Drag(overlay, Window(1), 10, 20, 50, 60, 4, 2));
    EXPECT_EQ((std::vector<Drawn>{{Window(1), 10, 20, 50, 60}, {Window(1), 4, 2, 10, 20}}), overlay.drawn);
    overlay.drawn.clear();
    band.Redraw(overlay);
    EXPECT_EQ((std::vector<Drawn>{{Window(1), 4, 2, 10, 20}}), overlay.drawn);

    // Erased: the last rectangle removed, and no frame draws it again.
    overlay.drawn.clear();
    ASSERT_EQ(S_OK, band.Erase(overlay, Window(1), 10, 20, 4, 2));
    EXPECT_EQ((std::vector<Drawn>{{Window(1), 4, 2, 10, 20}}), overlay.drawn);
    EXPECT_FALSE(band.Shown());
    overlay.drawn.clear();
    band.Redraw(overlay);
    EXPECT_TRUE(overlay.drawn.empty());
}

TEST(RubberBandController, APointerThatDidNotMoveOrNoWindowDrawsNothing) {
    CRubberBandController band;
    CLoggingOverlay overlay;
    ASSERT_EQ(S_OK, band.Drag(overlay, Window(1), 0, 0, 0, 0, 30, 30));
    overlay.drawn.clear();

    struct Case {
        HWND hWnd;
        LONG prevX, prevY, newX, newY;
        HRESULT hr;
    };
    const Case cases[] = {
        {Window(1), 30, 30, 30, 30, S_OK},  // the pointer did not move
        {nullptr, 30, 30, 40, 40, E_FAIL},  // no window to draw in
        {nullptr, 30, 30, 30, 30, E_FAIL},  // the window is checked first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.hr, band.Drag(overlay, c.hWnd, 0, 0, c.prevX, c.prevY, c.newX, c.newY));
        EXPECT_TRUE(overlay.drawn.empty());
    }
    // The band kept is still the one drawn last, in its window.
    band.Redraw(overlay);
    EXPECT_EQ((std::vector<Drawn>{{Window(1), 0, 0, 30, 30}}), overlay.drawn);
}

TEST(RubberBandController, ARefusedEraseStillStopsTheRedraw) {
    CRubberBandController band;
    CLoggingOverlay overlay;
    ASSERT_EQ(S_OK, band.Drag(overlay, Window(2), 5, 5, 5, 5, 8, 9));
    overlay.drawn.clear();
    EXPECT_EQ(E_FAIL, band.Erase(overlay, nullptr, 5, 5, 8, 9));
    EXPECT_TRUE(overlay.drawn.empty());
    EXPECT_FALSE(band.Shown());
    band.Redraw(overlay);
    EXPECT_TRUE(overlay.drawn.empty());

    // A band in a second window after the first: the frames draw it in its own.
    ASSERT_EQ(S_OK, band.Drag(overlay, Window(3), 1, 1, 1, 1, 2, 2));
    overlay.drawn.clear();
    band.Redraw(overlay);
    EXPECT_EQ((std::vector<Drawn>{{Window(3), 1, 1, 2, 2}}), overlay.drawn);
}

}  // namespace
