/*
 * Tests for the pixel windows: in-memory windows whose pixels can be read and written directly or
 * through a device context. Most drawing checks go through the fixture, which fills a small window
 * with a known pattern, keeps a copy and compares the pixels with it after each call. The
 * remaining tests create their own windows to cover sizes, resizing, failed allocation, invalid
 * handles and the count of device contexts. A window must exist before GetDC, and its contexts
 * stop working once it is destroyed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "AllocationHook.h"
#include "vantor_platform.h"

namespace {

using Points = std::vector<std::pair<int, int>>;  // (x, y), row after row

// Width and height differ, so code that mixes up x and y or uses the wrong row length shows up.
constexpr LONG kWidth = 8;
constexpr LONG kHeight = 6;

class PixelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_hWnd = PlatformCreatePixelWindow(kWidth, kHeight);
        ASSERT_NE(nullptr, m_hWnd);
        m_hDC = GetDC(m_hWnd);
        ASSERT_NE(nullptr, m_hDC);
        DWORD* pPixels = PlatformGetWindowPixels(m_hWnd, nullptr, nullptr);
        // Each pixel gets its own colour, so one that is moved or copied to the wrong place is
        // noticed. The top byte stays 0, as in a COLORREF.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) pPixels[y * kWidth + x] = RGB(x * 16 + 1, y * 16 + 2, 0x40);
        m_before = Snapshot();
    }
    void TearDown() override {
        // Must come before the window is destroyed, after which ReleaseDC returns 0.
        EXPECT_EQ(1, ReleaseDC(m_hWnd, m_hDC));
        PlatformDestroyWindow(m_hWnd);
    }
    // Copies the pixels, so later drawing does not change the result.
    std::vector<DWORD> Snapshot() const {
        const DWORD* pPixels = PlatformGetWindowPixels(m_hWnd, nullptr, nullptr);
        return std::vector<DWORD>(pPixels, pPixels + kWidth * kHeight);
    }
    // The pixels that differ from the pattern; each must be the pattern inverted.
    Points Inverted() const {
        const std::vector<DWORD> now = Snapshot();
        Points changed;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = static_cast<size_t>(y * kWidth + x);
                if (now[i] == m_before[i]) continue;
                changed.emplace_back(x, y);
                EXPECT_EQ(m_before[i] ^ 0x00FFFFFFu, now[i]) << x << "," << y;
            }
        }
        return changed;
    }
    HWND m_hWnd = nullptr;
    HDC m_hDC = nullptr;
    std::vector<DWORD> m_before;
};

TEST(PixelWindow, StartsBlackWithItsSize) {
    HWND hWnd = PlatformCreatePixelWindow(5, 3);
    ASSERT_NE(nullptr, hWnd);
    LONG lWidth = 0, lHeight = 0;
    const DWORD* pPixels = PlatformGetWindowPixels(hWnd, &lWidth, &lHeight);
    ASSERT_NE(nullptr, pPixels);
    EXPECT_EQ(5, lWidth);
    EXPECT_EQ(3, lHeight);
    // All 15 pixels are 0, which is black.
    EXPECT_EQ(std::vector<DWORD>(15, 0), std::vector<DWORD>(pPixels, pPixels + 15));
    PlatformDestroyWindow(hWnd);
}

TEST(PixelWindow, RefusesBadSizes) {
    // Zero and negative sides are refused, and so is a size whose pixel count does not fit in 32
    // bits.
    for (const auto& size : {std::pair<LONG, LONG>{0, 1}, {1, 0}, {-1, 5}, {5, -1}, {INT32_MAX, INT32_MAX}}) {
        EXPECT_EQ(nullptr, PlatformCreatePixelWindow(size.first, size.second)) << size.first << "x" << size.second;
    }
}

TEST(PixelWindow, ResizeKeepsTheCommonPixels) {
    HWND hWnd = PlatformCreatePixelWindow(3, 2);
    ASSERT_NE(nullptr, hWnd);
    DWORD* pPixels = PlatformGetWindowPixels(hWnd, nullptr, nullptr);
    for (DWORD i = 0; i < 6; ++i) pPixels[i] = i + 1;  // rows {1, 2, 3} and {4, 5, 6}
    ASSERT_EQ(TRUE, PlatformResizeWindow(hWnd, 2, 3));
    LONG lWidth = 0, lHeight = 0;
    // Fetched again, because the earlier pointer may not outlive a resize.
    pPixels = PlatformGetWindowPixels(hWnd, &lWidth, &lHeight);
    EXPECT_EQ(2, lWidth);
    EXPECT_EQ(3, lHeight);
    // From 3x2 to 2x3 each row loses its third pixel, 3 and 6, and a black row is added. Keeping
    // the flat order would wrongly give 1, 2, 3, 4, 5, 6.
    EXPECT_EQ((std::vector<DWORD>{1, 2, 4, 5, 0, 0}), std::vector<DWORD>(pPixels, pPixels + 6));

    EXPECT_EQ(FALSE, PlatformResizeWindow(hWnd, 0, 3));
    EXPECT_EQ(FALSE, PlatformResizeWindow(nullptr, 2, 2));
    // Neither refused resize may alter the size.
    PlatformGetWindowPixels(hWnd, &lWidth, &lHeight);
    EXPECT_EQ(2, lWidth);
    EXPECT_EQ(3, lHeight);
    PlatformDestroyWindow(hWnd);
}

TEST(PixelWindow, OutOfMemoryFailsAndChangesNothing) {
    HWND hWnd = nullptr;
    {
        // The scope covers the one call, so the assertions after it can allocate again.
        alloc_hook::FailScope fail;
        hWnd = PlatformCreatePixelWindow(4, 4);
    }
    EXPECT_EQ(nullptr, hWnd);
    hWnd = PlatformCreatePixelWindow(4, 4);
    ASSERT_NE(nullptr, hWnd);
    // Starts as TRUE so that the check below passes only if the resize reports failure.
    BOOL bResized = TRUE;
    {
        alloc_hook::FailScope fail;
        bResized = PlatformResizeWindow(hWnd, 8, 8);
    }
    EXPECT_EQ(FALSE, bResized);
    LONG lWidth = 0, lHeight = 0;
    // The window must stay usable at its old size after the failed resize.
    EXPECT_NE(nullptr, PlatformGetWindowPixels(hWnd, &lWidth, &lHeight));
    EXPECT_EQ(4, lWidth);
    EXPECT_EQ(4, lHeight);
    PlatformDestroyWindow(hWnd);
}

TEST(PixelWindow, UnknownWindowsAndDCsFailGracefully) {
    HWND hWnd = PlatformCreatePixelWindow(2, 2);
    HWND hOther = PlatformCreatePixelWindow(2, 2);
    ASSERT_NE(nullptr, hWnd);
    ASSERT_NE(nullptr, hOther);
    HDC hDC = GetDC(hWnd);
    ASSERT_NE(nullptr, hDC);
    const RECT rc{0, 0, 2, 2};

    EXPECT_EQ(nullptr, GetDC(nullptr));
    EXPECT_EQ(nullptr, GetDC(reinterpret_cast<HWND>(0x12345)));
    EXPECT_EQ(0, ReleaseDC(nullptr, hDC));
    // The context is valid but belongs to the other window.
    EXPECT_EQ(0, ReleaseDC(hOther, hDC));
    EXPECT_EQ(0, ReleaseDC(hWnd, nullptr));
    // Tries a null handle, an arbitrary value and a live window handle passed as a context.
    for (HDC hBad : {static_cast<HDC>(nullptr), reinterpret_cast<HDC>(0x12345), reinterpret_cast<HDC>(hWnd)}) {
        EXPECT_EQ(FALSE, DrawFocusRect(hBad, &rc));
        EXPECT_EQ(CLR_INVALID, GetPixel(hBad, 0, 0));
        EXPECT_EQ(CLR_INVALID, SetPixel(hBad, 0, 0, 0));
    }
    EXPECT_EQ(FALSE, DrawFocusRect(hDC, nullptr));
    // Non-zero start values show that the failing call sets both sizes to 0.
    LONG lWidth = 7, lHeight = 7;
    EXPECT_EQ(nullptr, PlatformGetWindowPixels(reinterpret_cast<HWND>(0x12345), &lWidth, &lHeight));
    EXPECT_EQ(0, lWidth);
    EXPECT_EQ(0, lHeight);

    PlatformDestroyWindow(hWnd);
    // From here the handles are stale: each call must report failure and not touch the destroyed
    // window.
    EXPECT_EQ(nullptr, GetDC(hWnd));
    EXPECT_EQ(0, ReleaseDC(hWnd, hDC));
    EXPECT_EQ(CLR_INVALID, GetPixel(hDC, 0, 0));
    EXPECT_EQ(FALSE, DrawFocusRect(hDC, &rc));
    EXPECT_EQ(0, PlatformGetWindowDCCount(hWnd));
    PlatformDestroyWindow(hWnd);  // ignored
    PlatformDestroyWindow(hOther);
}

TEST(PixelWindow, ReleaseDCMatchesGetDC) {
    HWND hWnd = PlatformCreatePixelWindow(2, 2);
    ASSERT_NE(nullptr, hWnd);
    HDC hFirst = GetDC(hWnd);
    HDC hSecond = GetDC(hWnd);
    ASSERT_NE(nullptr, hFirst);
    // A window hands out the same context each time and counts the calls, so each GetDC needs its
    // own ReleaseDC.
    EXPECT_EQ(hFirst, hSecond);
    EXPECT_EQ(2, PlatformGetWindowDCCount(hWnd));
    EXPECT_EQ(1, ReleaseDC(hWnd, hFirst));
    EXPECT_EQ(1, ReleaseDC(hWnd, hSecond));
    EXPECT_EQ(0, PlatformGetWindowDCCount(hWnd));
    // A release beyond the count fails and does not take it below zero.
    EXPECT_EQ(0, ReleaseDC(hWnd, hFirst));
    PlatformDestroyWindow(hWnd);
}

TEST_F(PixelWindowTest, GetAndSetPixelInsideTheWindowOnly) {
    EXPECT_EQ(m_before[2 * kWidth + 3], GetPixel(m_hDC, 3, 2));
    EXPECT_EQ(RGB(1, 2, 3), SetPixel(m_hDC, 3, 2, RGB(1, 2, 3)));
    EXPECT_EQ(RGB(1, 2, 3), GetPixel(m_hDC, 3, 2));
    // The pixel memory holds the colour in the same layout that GetPixel returns.
    EXPECT_EQ(RGB(1, 2, 3), PlatformGetWindowPixels(m_hWnd, nullptr, nullptr)[2 * kWidth + 3]);
    EXPECT_EQ(0x00123456u, SetPixel(m_hDC, 0, 0, 0x01123456u));  // the top byte is not a colour
    EXPECT_EQ(0x00123456u, GetPixel(m_hDC, 0, 0));
    // The points just outside each edge, and extreme values where computing an index first could
    // overflow.
    for (const auto& p : Points{{-1, 0}, {0, -1}, {kWidth, 0}, {0, kHeight}, {INT_MIN, INT_MAX}}) {
        EXPECT_EQ(CLR_INVALID, GetPixel(m_hDC, p.first, p.second)) << p.first << "," << p.second;
        EXPECT_EQ(CLR_INVALID, SetPixel(m_hDC, p.first, p.second, 0));
    }
    // The expected copy is updated by hand, so the comparison also proves that the refused writes
    // changed no pixel.
    m_before[2 * kWidth + 3] = RGB(1, 2, 3);
    m_before[0] = 0x00123456u;
    EXPECT_EQ(m_before, Snapshot());
}

TEST_F(PixelWindowTest, FocusRectInvertsTheDotsOfItsBorderAndTwiceRestores) {
    struct Case {
        RECT rc;
        Points inverted;
    };
    // A border pixel is inverted when x + y is even, counted in window coordinates and not from
    // the rectangle's corner. The right and bottom edges are exclusive: {1, 1, 6, 5} covers
    // columns 1 to 5 and rows 1 to 4, so (1, 1) is a dot, (2, 1) is not, and (2, 4) on the bottom
    // row is. Clipping does not shift the dots.
    const Case cases[] = {
        {{1, 1, 6, 5}, {{1, 1}, {3, 1}, {5, 1}, {1, 3}, {5, 3}, {2, 4}, {4, 4}}},
        {{0, 0, 2, 2}, {{0, 0}, {1, 1}}},
        {{2, 1, 3, 5}, {{2, 2}, {2, 4}}},  // one column
        {{1, 2, 6, 3}, {{2, 2}, {4, 2}}},  // one row
        {{3, 3, 4, 4}, {{3, 3}}},          // one pixel on a dot
        {{2, 3, 3, 4}, {}},                // one pixel between dots
        {{-2, -2, 3, 3}, {{2, 0}, {0, 2}, {2, 2}}},        // clipped at the top left
        {{5, 3, 10, 9}, {{5, 3}, {7, 3}, {5, 5}}},         // clipped at the bottom right
        {{-100, 2, 100, 4}, {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {1, 3}, {3, 3}, {5, 3}, {7, 3}}},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {}},  // border entirely outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rc.left << "," << c.rc.top << "," << c.rc.right << "," << c.rc.bottom);
        EXPECT_EQ(TRUE, DrawFocusRect(m_hDC, &c.rc));
        EXPECT_EQ(c.inverted, Inverted());
        // The same call again inverts the same dots back, which is how a focus rectangle is
        // erased.
        EXPECT_EQ(TRUE, DrawFocusRect(m_hDC, &c.rc));
        EXPECT_EQ(m_before, Snapshot());
    }
}

TEST_F(PixelWindowTest, EmptyOrReversedFocusRectDrawsNothing) {
    // Right at or left of left, or bottom at or above top, counts as empty: the call still
    // succeeds, and the edges are not swapped into order.
    for (const RECT& rc : {RECT{5, 1, 1, 5}, RECT{1, 5, 5, 1}, RECT{6, 5, 1, 1}, RECT{2, 2, 2, 5}, RECT{2, 2, 5, 2}}) {
        EXPECT_EQ(TRUE, DrawFocusRect(m_hDC, &rc));
        EXPECT_EQ(m_before, Snapshot()) << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
    }
}

}  // namespace
