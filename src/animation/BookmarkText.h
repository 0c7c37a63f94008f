// View bookmarks as text: one line of versioned JSON holding a camera pose and
// its projection, and a strict reader for it. Plain functions over numbers, no
// host; the text is outside input (pasted, shared, stored), so the reader takes
// nothing it does not fully understand.
#pragma once

#include <cstddef>

enum BookmarkProjection : int { kBookmarkPerspective = 0, kBookmarkOrthographic = 1 };

struct BookmarkView {
    float afEye[3] = {0.0f, 0.0f, 0.0f};
    float afTarget[3] = {0.0f, 0.0f, 0.0f};
    float afUp[3] = {0.0f, 0.0f, 0.0f};
    float fDistance = 0.0f;  // eye to target, world units
    int iProjection = kBookmarkPerspective;
    float fFieldOfView = 0.0f;  // vertical, degrees; perspective only
    float fHeight = 0.0f;       // visible view height, world units; orthographic only
};

// Longest text the reader looks at (bytes, without the NUL); a longer one is refused.
constexpr size_t kBookmarkMaxText = 1024;

// Writes the bookmark with its NUL into pszOut when cchOut is large enough (else
// nothing) and returns the length it needs with the NUL (at most kBookmarkMaxText + 1). Floats
// are written in their shortest form that reads back to the same float.
size_t FormatBookmark(const BookmarkView& view, char* pszOut, size_t cchOut) noexcept;

// Reads a bookmark: true and *pView filled when the text is a complete, valid
// bookmark of version 1 (written exactly so); otherwise false, *pView untouched, and *ppszError
// (when given) a static description of the first fault.
bool ParseBookmark(const char* pszText, BookmarkView* pView, const char** ppszError) noexcept;

// The checks the reader makes on the numbers of a bookmark: finite, eye apart from
// the target, distance matching them (their float difference too, in length and
// direction), up usable, field of view in (0, 180), height above 0. Null when the view is valid, else what is wrong.
const char* CheckBookmarkView(const BookmarkView& view) noexcept;
