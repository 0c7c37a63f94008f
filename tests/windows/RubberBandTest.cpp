// The rubber band on a real window: drawn and erased with the system's focus
// rectangles, read back pixel by pixel.
#include <vector>

#include "WinTestSupport.h"

using namespace wintest;

namespace {

constexpr int kWidth = 100, kHeight = 90;
constexpr COLORREF kBackground = RGB(255, 255, 255);

class CWindow {
public:
    CWindow() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VantorRubberBandTest";
        RegisterClassW(&wc);
        RECT rc = {0, 0, kWidth, kHeight};
        AdjustWindowRectEx(&rc, WS_POPUP, FALSE, WS_EX_TOPMOST);
        m_hWnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Vantor", WS_POPUP | WS_VISIBLE, 0, 0, rc.right - rc.left,
                                 rc.bottom - rc.top, nullptr, nullptr, wc.hInstance, nullptr);
        if (!m_hWnd) return;
        UpdateWindow(m_hWnd);
        PumpUntil([] { return false; }, 200);  // mapped and painted before it is drawn on
        HDC hDC = GetDC(m_hWnd);
        HBRUSH hBrush = CreateSolidBrush(kBackground);
        RECT rcClient = {0, 0, kWidth, kHeight};
        FillRect(hDC, &rcClient, hBrush);
        DeleteObject(hBrush);
        ReleaseDC(m_hWnd, hDC);
    }
    ~CWindow() {
        if (m_hWnd) DestroyWindow(m_hWnd);
    }
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    HWND Handle() const { return m_hWnd; }
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> px(kWidth * kHeight);
        HDC hDC = GetDC(m_hWnd);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) px[y * kWidth + x] = GetPixel(hDC, x, y);
        ReleaseDC(m_hWnd, hDC);
        return px;
    }

private:
    HWND m_hWnd = nullptr;
};

// The window shows exactly a dotted focus frame of rc (right and bottom
// exclusive) on the background: frame pixels inverted every other one, the rest
// untouched. A null rc: nothing but the background.
::testing::AssertionResult ShowsFrame(const std::vector<COLORREF>& px, const RECT* rc) {
    int nFrame = 0, nInverted = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF c = px[y * kWidth + x];
            const bool bInside = rc && x >= rc->left && x < rc->right && y >= rc->top && y < rc->bottom;
            const bool bOnFrame = bInside && (x == rc->left || x == rc->right - 1 || y == rc->top || y == rc->bottom - 1);
            nFrame += bOnFrame;
            if (c == kBackground) continue;
            if (!bOnFrame) return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") changed off the frame";
            if (c != (kBackground ^ 0x00FFFFFFu))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << c << ", not inverted";
            if ((x > 0 && px[y * kWidth + x - 1] != kBackground) || (y > 0 && px[(y - 1) * kWidth + x] != kBackground))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") and a neighbour both inverted: not dotted";
            ++nInverted;
        }
    }
    if (rc && 2 * nInverted + 4 < nFrame)
        return ::testing::AssertionFailure() << nInverted << " of " << nFrame << " frame pixels inverted";
    return ::testing::AssertionSuccess();
}

class RubberBand : public RegisteredSuite {};

TEST_F(RubberBand, DrawsMovesAndErasesTheFrameOnARealWindow) {
    CWindow win;
    ASSERT_NE(nullptr, win.Handle());
    ASSERT_TRUE(ShowsFrame(win.Pixels(), nullptr)) << "the background could not be read back";
    ComPtr<IVantor2> v = CreateByClsid<IVantor2>();
    ASSERT_TRUE(v);
    const HWND h = win.Handle();

    // A drag from (10, 20): first corner, a move, then back across the origin toward the upper left.
    ASSERT_EQ(S_OK, v->ZoomArea(h, 10, 20, 10, 20, 50, 60));
    RECT rcFirst = {10, 20, 50, 60};
    EXPECT_TRUE(ShowsFrame(win.Pixels(), &rcFirst));
    ASSERT_EQ(S_OK, v->ZoomArea(h, 10, 20, 50, 60, 70, 75));
    RECT rcMoved = {10, 20, 70, 75};
    EXPECT_TRUE(ShowsFrame(win.Pixels(), &rcMoved));
    ASSERT_EQ(S_OK, v->ZoomArea(h, 10, 20, 70, 75, 4, 6));
    RECT rcUpLeft = {4, 6, 10, 20};
    EXPECT_TRUE(ShowsFrame(win.Pixels(), &rcUpLeft));
    // The same corner again draws nothing.
    ASSERT_EQ(S_OK, v->ZoomArea(h, 10, 20, 4, 6, 4, 6));
    EXPECT_TRUE(ShowsFrame(win.Pixels(), &rcUpLeft));

    ASSERT_EQ(S_OK, v->ZoomAreaErase(h, 10, 20, 4, 6));
    EXPECT_TRUE(ShowsFrame(win.Pixels(), nullptr));
    EXPECT_EQ(E_FAIL, v->ZoomArea(nullptr, 10, 20, 10, 20, 50, 60));
    EXPECT_EQ(E_FAIL, v->ZoomAreaErase(nullptr, 10, 20, 50, 60));
}

}  // namespace
