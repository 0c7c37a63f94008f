// The rubber band drawn into real pixel windows of the platform layer.
#include <gtest/gtest.h>

#include <vector>

#include "support/TestUtil.h"
#include "vantor_platform.h"

namespace {

constexpr LONG kWidth = 120, kHeight = 100;

// A pixel window filled with a pattern, so that an inverted pixel always differs.
class Window {
public:
    Window() : m_hWnd(PlatformCreatePixelWindow(kWidth, kHeight)) { Paint(); }
    ~Window() { PlatformDestroyWindow(m_hWnd); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return m_hWnd; }
    // What a host's frame does: paint the scene over everything.
    void Paint() {
        DWORD* p = PlatformGetWindowPixels(m_hWnd, nullptr, nullptr);
        if (!p) return;
        for (LONG i = 0; i < kWidth * kHeight; ++i) p[i] = static_cast<DWORD>(i * 2654435761u) & 0x00FFFFFFu;
    }
    std::vector<DWORD> Pixels() const {
        LONG w = 0, h = 0;
        const DWORD* p = PlatformGetWindowPixels(m_hWnd, &w, &h);
        return p ? std::vector<DWORD>(p, p + w * h) : std::vector<DWORD>();
    }
    // Draws the focus rectangle straight through the platform, as the reference.
    void Focus(LONG left, LONG top, LONG right, LONG bottom) {
        HDC hDC = GetDC(m_hWnd);
        const RECT rc = {left, top, right, bottom};
        EXPECT_TRUE(DrawFocusRect(hDC, &rc));
        ReleaseDC(m_hWnd, hDC);
    }

private:
    HWND m_hWnd;
};

// The pixels that differ between two pictures, as (x, y).
std::vector<POINT> Changed(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    std::vector<POINT> r;
    for (LONG i = 0; i < static_cast<LONG>(a.size()) && i < static_cast<LONG>(b.size()); ++i)
        if (a[i] != b[i]) r.push_back({i % kWidth, i / kWidth});
    return r;
}

class RubberBand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, win.Handle());
        ASSERT_NE(nullptr, ref.Handle());
        v = vt::CreateVantor();
        ASSERT_TRUE(v);
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        listener = vt::Query<IHostFrameListener>(v);
        before = win.Pixels();
    }
    void TearDown() override {
        EXPECT_EQ(0, PlatformGetWindowDCCount(win.Handle()));  // every GetDC was released
        listener = nullptr;
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
    }
    // A rendered frame: the host paints, then its listener draws the band again.
    void Frame() {
        win.Paint();
        listener->FrameEnd(0, 0);
    }
    // The window shows exactly the band left..right x top..bottom over the scene.
    void ExpectBand(LONG left, LONG top, LONG right, LONG bottom) {
        ref.Paint();
        ref.Focus(left, top, right, bottom);
        EXPECT_EQ(ref.Pixels(), win.Pixels());
    }

    Window win, ref;
    fake::FakeHost host;
    ComPtr<IVantor2> v;
    ComPtr<IHostFrameListener> listener;
    std::vector<DWORD> before;
};

TEST_F(RubberBand, FirstCallOfADragDrawsTheFrameOnItsBorderOnly) {
    EXPECT_EQ(S_OK, v->ZoomArea(win.Handle(), 10, 20, 10, 20, 50, 60));
    const std::vector<POINT> changed = Changed(before, win.Pixels());
    ASSERT_FALSE(changed.empty());
    bool bLeft = false, bTop = false, bRight = false, bBottom = false;
    for (const POINT& p : changed) {
        // Right and bottom edges are exclusive: the frame's last column is 49, its last row 59.
        const bool bOnBorder = (p.x >= 10 && p.x <= 49 && p.y >= 20 && p.y <= 59) &&
                               (p.x == 10 || p.x == 49 || p.y == 20 || p.y == 59);
        EXPECT_TRUE(bOnBorder) << p.x << ", " << p.y;
        bLeft |= p.x == 10;
        bRight |= p.x == 49;
        bTop |= p.y == 20;
        bBottom |= p.y == 59;
    }
    EXPECT_TRUE(bLeft && bTop && bRight && bBottom);
    ExpectBand(10, 20, 50, 60);
}

TEST_F(RubberBand, NextCallMovesTheFrame) {
    ASSERT_EQ(S_OK, v->ZoomArea(win.Handle(), 10, 20, 10, 20, 50, 60));
    EXPECT_EQ(S_OK, v->ZoomArea(win.Handle(), 10, 20, 50, 60, 70, 80));
    ExpectBand(10, 20, 70, 80);
    EXPECT_EQ(S_OK, v->ZoomArea(win.Handle(), 10, 20, 70, 80, 30, 25));
    ExpectBand(10, 20, 30, 25);
}

TEST_F(RubberBand, DragTowardTheUpperLeftDrawsItsMirror) {
    EXPECT_EQ(S_OK, v->ZoomArea(win.Handle(), 100, 90, 100, 90, 40, 30));
    ExpectBand(40, 30, 100, 90);
    EXPECT_EQ(S_OK, v->ZoomArea(win.Handle(), 100, 90, 40, 30, 110, 10));  // across the origin's column
    ExpectBand(100, 10, 110, 90);
}

TEST_F(RubberBand, EraseRestoresEveryPixel) {
    ASSERT_EQ(S_OK, v->ZoomArea(win.Handle(), 60, 50, 60, 50, 10, 10));
    ASSERT_EQ(S_OK, v->ZoomArea(win.Handle(), 60, 50, 10, 10, 100, 95));
    ASSERT_EQ(S_OK, v->ZoomArea(win.Handle(), 60, 50, 100, 95, 61, 51));
    EXPECT_EQ(S_OK, v->ZoomAreaErase(win.Handle(), 60, 50, 61, 51));
    EXPECT_EQ(before, win.Pixels());
}

TEST_F(RubberBand, FramesRedrawTheBandWhileItIsShown) {
    ASSERT_EQ(S_OK, v->ZoomArea(win.Handle(), 10, 20, 10, 20, 50, 60));
    for (int i = 0; i < 2; ++i) {
        Frame();
        ExpectBand(10, 20, 50, 60);
    }
    ASSERT_EQ(S_OK, v->ZoomAreaErase(win.Handle(), 10, 20, 50, 60));
    Frame();
    EXPECT_EQ(before, win.Pixels());  // erased: frames no longer draw it
}

TEST_F(RubberBand, UnmovedCornerDrawsAndStoresNothing) {
    ASSERT_EQ(S_OK, v->ZoomArea(win.Handle(), 10, 20, 10, 20, 50, 60));
    const std::vector<DWORD> shown = win.Pixels();
    // Another origin, but the corner did not move: nothing is drawn or kept.
    EXPECT_EQ(S_OK, v->ZoomArea(win.Handle(), 0, 0, 50, 60, 50, 60));
    EXPECT_EQ(shown, win.Pixels());
    Frame();
    ExpectBand(10, 20, 50, 60);
}

TEST_F(RubberBand, NullWindowIsRefused) {
    // Before any band: nothing is drawn and nothing becomes shown.
    EXPECT_EQ(E_FAIL, v->ZoomArea(nullptr, 10, 20, 10, 20, 50, 60));
    Frame();
    EXPECT_EQ(before, win.Pixels());

    // During a drag: the band already shown stays as it was stored.
    ASSERT_EQ(S_OK, v->ZoomArea(win.Handle(), 10, 20, 10, 20, 50, 60));
    EXPECT_EQ(E_FAIL, v->ZoomArea(nullptr, 0, 0, 50, 60, 70, 80));
    ExpectBand(10, 20, 50, 60);
    Frame();
    ExpectBand(10, 20, 50, 60);

    // A refused erase still stops the redraw.
    EXPECT_EQ(E_FAIL, v->ZoomAreaErase(nullptr, 10, 20, 50, 60));
    ExpectBand(10, 20, 50, 60);  // nothing erased
    Frame();
    EXPECT_EQ(before, win.Pixels());
}

}  // namespace

namespace {

// A drag step that moves the corner along one axis only is a move: the old
// band goes, the new one is drawn, and frames redraw the new one.
TEST_F(RubberBand, AStepAlongOneAxisMovesTheFrame) {
    struct Step {
        const char* pszName;
        LONG iNewX, iNewY;
    };
    const Step aSteps[] = {
        {"x only", 70, 60},
        {"y only", 70, 85},
        {"x only, back across the origin's column", 5, 85},
        {"y only, back across the origin's row", 5, 12},
    };
    ASSERT_EQ(S_OK, v->ZoomArea(win.Handle(), 10, 20, 10, 20, 50, 60));
    LONG iPrevX = 50, iPrevY = 60;
    for (const Step& s : aSteps) {
        SCOPED_TRACE(s.pszName);
        EXPECT_EQ(S_OK, v->ZoomArea(win.Handle(), 10, 20, iPrevX, iPrevY, s.iNewX, s.iNewY));
        ExpectBand(std::min<LONG>(10, s.iNewX), std::min<LONG>(20, s.iNewY), std::max<LONG>(10, s.iNewX), std::max<LONG>(20, s.iNewY));
        Frame();
        ExpectBand(std::min<LONG>(10, s.iNewX), std::min<LONG>(20, s.iNewY), std::max<LONG>(10, s.iNewX), std::max<LONG>(20, s.iNewY));
        iPrevX = s.iNewX;
        iPrevY = s.iNewY;
    }
    EXPECT_EQ(S_OK, v->ZoomAreaErase(win.Handle(), 10, 20, iPrevX, iPrevY));
    EXPECT_EQ(before, win.Pixels());
}

}  // namespace
