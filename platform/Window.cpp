// Pixel windows and the drawing calls on their device contexts.
//
// Handles are never reused: a window gets an even number from a counter, its
// one device context the odd number after it, so a stale or foreign handle
// finds nothing. One lock guards the table and the pixels it owns.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vantor_platform.h"

namespace {

constexpr DWORD kRgbMask = 0x00FFFFFFu;  // the colour bits of a COLORREF

struct PixelWindow {
    LONG lWidth = 0;
    LONG lHeight = 0;
    std::vector<DWORD> pixels;  // lWidth * lHeight, row-major from the top left
    LONG lDCCount = 0;

    bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < lWidth && y < lHeight; }
    DWORD& At(int64_t x, int64_t y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(lWidth) + static_cast<size_t>(x)]; }
};

struct WindowTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, PixelWindow> windows;
    uintptr_t next = 0x10000;
};

// Never destroyed: hosts may destroy their windows from static destructors.
WindowTable& Table() {
    static WindowTable* pTable = new WindowTable;
    return *pTable;
}

// Callers hold the table's lock.
PixelWindow* FindWindowLocked(HWND hWnd) {
    auto& windows = Table().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(hWnd));
    return it == windows.end() ? nullptr : &it->second;
}

PixelWindow* FindDCLocked(HDC hDC) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(hDC);
    if ((value & 1u) == 0) return nullptr;
    auto& windows = Table().windows;
    auto it = windows.find(value - 1);
    return it == windows.end() ? nullptr : &it->second;
}

HDC DCOf(HWND hWnd) { return reinterpret_cast<HDC>(reinterpret_cast<uintptr_t>(hWnd) + 1); }

bool ValidSize(LONG lWidth, LONG lHeight) {
    return lWidth >= 1 && lHeight >= 1 && static_cast<uint64_t>(lWidth) * static_cast<uint64_t>(lHeight) <= std::vector<DWORD>().max_size();
}

// The focus-rectangle dots are the pixels whose x + y is even; the pattern is
// fixed to the window, so the same rectangle always inverts the same pixels.
void InvertRow(PixelWindow& w, int64_t y, int64_t x0, int64_t x1) {
    if (y < 0 || y >= w.lHeight) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, w.lWidth - 1);
    for (int64_t x = x0 + ((x0 + y) & 1); x <= x1; x += 2) w.At(x, y) ^= kRgbMask;
}

void InvertColumn(PixelWindow& w, int64_t x, int64_t y0, int64_t y1) {
    if (x < 0 || x >= w.lWidth) return;
    y0 = std::max<int64_t>(y0, 0);
    y1 = std::min<int64_t>(y1, w.lHeight - 1);
    for (int64_t y = y0 + ((x + y0) & 1); y <= y1; y += 2) w.At(x, y) ^= kRgbMask;
}

}  // namespace

VANTOR_PLATFORM_API HWND PlatformCreatePixelWindow(LONG lWidth, LONG lHeight) {
    if (!ValidSize(lWidth, lHeight)) return nullptr;
    try {
        PixelWindow window;
        window.lWidth = lWidth;
        window.lHeight = lHeight;
        window.pixels.assign(static_cast<size_t>(lWidth) * static_cast<size_t>(lHeight), 0);
        WindowTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        const uintptr_t handle = table.next;
        table.windows.emplace(handle, std::move(window));
        table.next += 2;
        return reinterpret_cast<HWND>(handle);
    } catch (...) {
        return nullptr;
    }
}

VANTOR_PLATFORM_API void PlatformDestroyWindow(HWND hWnd) {
    WindowTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.windows.erase(reinterpret_cast<uintptr_t>(hWnd));
}

VANTOR_PLATFORM_API DWORD* PlatformGetWindowPixels(HWND hWnd, LONG* plWidth, LONG* plHeight) {
    std::lock_guard<std::mutex> guard(Table().lock);
    PixelWindow* pWindow = FindWindowLocked(hWnd);
    if (plWidth) *plWidth = pWindow ? pWindow->lWidth : 0;
    if (plHeight) *plHeight = pWindow ? pWindow->lHeight : 0;
    return pWindow ? pWindow->pixels.data() : nullptr;
}

VANTOR_PLATFORM_API BOOL PlatformResizeWindow(HWND hWnd, LONG lWidth, LONG lHeight) {
    if (!ValidSize(lWidth, lHeight)) return FALSE;
    std::lock_guard<std::mutex> guard(Table().lock);
    PixelWindow* pWindow = FindWindowLocked(hWnd);
    if (!pWindow) return FALSE;
    std::vector<DWORD> pixels;
    try {
        pixels.assign(static_cast<size_t>(lWidth) * static_cast<size_t>(lHeight), 0);
    } catch (...) {
        return FALSE;
    }
    const LONG lKeepWidth = std::min(lWidth, pWindow->lWidth);
    const LONG lKeepHeight = std::min(lHeight, pWindow->lHeight);
    for (LONG y = 0; y < lKeepHeight; ++y)
        std::copy_n(&pWindow->At(0, y), lKeepWidth, &pixels[static_cast<size_t>(y) * static_cast<size_t>(lWidth)]);
    pWindow->pixels.swap(pixels);
    pWindow->lWidth = lWidth;
    pWindow->lHeight = lHeight;
    return TRUE;
}

VANTOR_PLATFORM_API LONG PlatformGetWindowDCCount(HWND hWnd) {
    std::lock_guard<std::mutex> guard(Table().lock);
    const PixelWindow* pWindow = FindWindowLocked(hWnd);
    return pWindow ? pWindow->lDCCount : 0;
}

// Every GetDC of a window returns its one DC; the DC stays usable until the
// window is destroyed. ReleaseDC matches one earlier GetDC.
VANTOR_PLATFORM_API HDC GetDC(HWND hWnd) {
    std::lock_guard<std::mutex> guard(Table().lock);
    PixelWindow* pWindow = FindWindowLocked(hWnd);
    if (!pWindow) return nullptr;
    ++pWindow->lDCCount;
    return DCOf(hWnd);
}

VANTOR_PLATFORM_API int ReleaseDC(HWND hWnd, HDC hDC) {
    std::lock_guard<std::mutex> guard(Table().lock);
    PixelWindow* pWindow = FindWindowLocked(hWnd);
    if (!pWindow || hDC != DCOf(hWnd) || pWindow->lDCCount == 0) return 0;
    --pWindow->lDCCount;
    return 1;
}

// Inverts the dots of the rectangle's one-pixel border, x in [left, right - 1]
// and y in [top, bottom - 1], each pixel once, clipped to the window.
VANTOR_PLATFORM_API BOOL DrawFocusRect(HDC hDC, const RECT* lprc) {
    if (!lprc) return FALSE;
    std::lock_guard<std::mutex> guard(Table().lock);
    PixelWindow* pWindow = FindDCLocked(hDC);
    if (!pWindow) return FALSE;
    const int64_t left = lprc->left, top = lprc->top;
    const int64_t right = static_cast<int64_t>(lprc->right) - 1, bottom = static_cast<int64_t>(lprc->bottom) - 1;
    if (right < left || bottom < top) return TRUE;  // empty: nothing to draw
    InvertRow(*pWindow, top, left, right);
    if (bottom != top) InvertRow(*pWindow, bottom, left, right);
    InvertColumn(*pWindow, left, top + 1, bottom - 1);
    if (right != left) InvertColumn(*pWindow, right, top + 1, bottom - 1);
    return TRUE;
}

VANTOR_PLATFORM_API COLORREF GetPixel(HDC hDC, int x, int y) {
    std::lock_guard<std::mutex> guard(Table().lock);
    PixelWindow* pWindow = FindDCLocked(hDC);
    if (!pWindow || !pWindow->Contains(x, y)) return CLR_INVALID;
    return pWindow->At(x, y) & kRgbMask;
}

// The colour's top byte (palette flags on Windows) is not stored.
VANTOR_PLATFORM_API COLORREF SetPixel(HDC hDC, int x, int y, COLORREF color) {
    std::lock_guard<std::mutex> guard(Table().lock);
    PixelWindow* pWindow = FindDCLocked(hDC);
    if (!pWindow || !pWindow->Contains(x, y)) return CLR_INVALID;
    pWindow->At(x, y) = color & kRgbMask;
    return color & kRgbMask;
}
