// The view's overlay text: the font has lower case, and the help overlay shows
// what each binding does in words, without the component's method names.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "Font.h"
#include "View.h"
#include "ViewOverlay.h"

namespace {

// The dots of one character at scale 1, as a string of '#' and ' '.
std::string Dots(char c) {
    std::vector<COLORREF> px(static_cast<size_t>(demo::kGlyphWidth) * demo::kGlyphHeight, 0);
    demo::DrawText(px.data(), demo::kGlyphWidth, demo::kGlyphHeight, 0, 0, std::string(1, c), 1, 1);
    std::string s;
    for (COLORREF p : px) s += p ? '#' : ' ';
    return s;
}

TEST(Overlay, EveryLetterHasItsOwnGlyphInBothCases) {
    std::vector<std::string> seen;
    for (char c : std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
        SCOPED_TRACE(std::string(1, c));
        const std::string d = Dots(c);
        EXPECT_NE(std::string::npos, d.find('#')) << "no glyph";
        for (const std::string& other : seen) EXPECT_NE(other, d) << "drawn like another character";
        seen.push_back(d);
    }
}

TEST(Overlay, PlainWordsLeaveOutMethodNames) {
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        {"zoom to a rectangle, rubber band (ZoomWindow)", "zoom to a rectangle, rubber band"},
        {"seek to the point (Seek); ctrl: square to it", "seek to the point; ctrl: square to it"},
        {"roll left, right (Twist; roll in fly mode)", "roll left, right (roll in fly mode)"},
        {"walk (Navigate, Fly / Pitch)", "walk"},
        {"collision detection on or off (1 m)", "collision detection on or off (1 m)"},
        {"keys and mouse (H to close)", "keys and mouse (H to close)"},
        {"turntable or trackball orbit (SetOrbitStyle; trackball is Examine)", "turntable or trackball orbit (trackball is Examine)"},
        {"unclosed (ZoomWindow", "unclosed (ZoomWindow"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.plain, demo::PlainWords(c.text)) << c.text;

    // The help overlay's rows: no word with a capital inside it (a method name) is left.
    for (const demo::ViewBinding& b : demo::ViewBindingTable()) {
        const std::string plain = demo::PlainWords(b.action);
        for (size_t i = 1; i < plain.size(); ++i) {
            EXPECT_FALSE(std::isupper(static_cast<unsigned char>(plain[i])) && std::islower(static_cast<unsigned char>(plain[i - 1])))
                << plain;
        }
    }
}

}  // namespace
