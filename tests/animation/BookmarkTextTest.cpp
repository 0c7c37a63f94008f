// The bookmark text on its own: writing, reading back bit for bit, and the
// refusals of the strict reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "animation/BookmarkText.h"

namespace {

// Formats views as bookmark text and parses them back, expecting the same bits, then feeds the
// parser texts it must refuse. The sample view built here is shared: the writing tests format it,
// and the refusal test uses it as a filled target that a failed parse must leave alone.
// FormatBookmark returns the length with its terminator whether or not the buffer was large
// enough, and the tests rely on that for sizing.
BookmarkView Perspective() {
    BookmarkView v;
    const float eye[3] = {0.1f, -2.5e-7f, 123456.789f};
    const float target[3] = {1.0f / 3.0f, 4.0f, -7.25f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    std::memcpy(v.afEye, eye, sizeof eye);
    std::memcpy(v.afTarget, target, sizeof target);
    std::memcpy(v.afUp, up, sizeof up);
    // The parser refuses a distance that does not fit eye and target, so it is worked out from
    // them, in double and rounded once at the end. The axes differ by about 0.233, 4 and
    // 123464.039, which gives about 123464.039.
    v.fDistance = static_cast<float>(std::sqrt((1.0 / 3 - 0.1) * (1.0 / 3 - 0.1) + 16.0 + (123456.789 + 7.25) * (123456.789 + 7.25)));
    v.iProjection = kBookmarkPerspective;
    // The height stays unset, because a perspective bookmark neither writes nor accepts one.
    v.fFieldOfView = 45.0f;
    return v;
}

std::string Format(const BookmarkView& v) {
    char buf[kBookmarkMaxText + 1];
    const size_t n = FormatBookmark(v, buf, sizeof buf);
    // Checked before the text is used: a larger result would mean that the buffer was too short
    // and had received nothing.
    EXPECT_LE(n, sizeof buf);
    EXPECT_EQ(n, std::strlen(buf) + 1);
    return buf;
}

// Compares bytes because == would take 0 and -0 as equal and a NaN as different from itself.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(BookmarkText, WritesOneLineOfVersionedJson) {
    const std::string s = Format(Perspective());
    // Searching backward from position 0 can match only at the start, so this is a prefix test.
    // The float nearest 123456.789 is 123456.7890625; its neighbours are about 0.0078 away, so
    // 123456.79 is enough to read the same float back.
    EXPECT_EQ(0u, s.rfind("{\"vantor-bookmark\":1,\"projection\":\"perspective\",\"eye\":[0.1,-2.5e-07,123456.79],", 0)) << s;
    EXPECT_EQ(std::string::npos, s.find('\n'));
    EXPECT_NE(std::string::npos, s.find("\"fov\":45}"));
    EXPECT_EQ(std::string::npos, s.find("height"));
}

TEST(BookmarkText, ReadsBackBitForBitInBothProjections) {
    BookmarkView ortho = Perspective();
    ortho.iProjection = kBookmarkOrthographic;
    // Only has to be positive and finite: unlike the distance, the height is not tied to eye and
    // target. The copied field of view stays in the struct but is not part of the orthographic
    // text.
    ortho.fHeight = 1e-30f * 3.0f;
    // Awkward floats: thirds, tiny and huge magnitudes, the smallest normal.
    BookmarkView odd = Perspective();
    odd.afUp[0] = 1.17549435e-38f;
    odd.afUp[2] = -0.3333333f;
    // Rounds to the largest float below 180, the first value that is refused.
    odd.fFieldOfView = 179.99998f;
    for (const BookmarkView& v : {Perspective(), ortho, odd}) {
        const std::string s = Format(v);
        BookmarkView r;
        const char* pszError = nullptr;
        ASSERT_TRUE(ParseBookmark(s.c_str(), &r, &pszError)) << s << ": " << pszError;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(SameBits(v.afEye[i], r.afEye[i]));
            EXPECT_TRUE(SameBits(v.afTarget[i], r.afTarget[i]));
            EXPECT_TRUE(SameBits(v.afUp[i], r.afUp[i]));
        }
        EXPECT_TRUE(SameBits(v.fDistance, r.fDistance));
        EXPECT_EQ(v.iProjection, r.iProjection);
        // Only the size that belongs to the projection is in the text, so only that one can come
        // back.
        EXPECT_TRUE(v.iProjection == kBookmarkPerspective ? SameBits(v.fFieldOfView, r.fFieldOfView) : SameBits(v.fHeight, r.fHeight));
        // Formatting the parsed view must give the same characters, so saving a restored bookmark
        // does not change it.
        EXPECT_EQ(s, Format(r));
    }
}

TEST(BookmarkText, ShortBufferGetsNothingButTheLength) {
    const BookmarkView v = Perspective();
    // A null buffer of size 0 is the way to ask for the length alone.
    const size_t n = FormatBookmark(v, nullptr, 0);
    ASSERT_GT(n, 1u);
    std::string buf(n, 'x');
    // One byte short: the needed length is returned as before, and the check below sees that not
    // even a part of the text was written.
    EXPECT_EQ(n, FormatBookmark(v, &buf[0], n - 1));
    EXPECT_EQ(std::string(n, 'x'), buf);
    EXPECT_EQ(n, FormatBookmark(v, &buf[0], n));
    // The string's n characters include the terminator, so c_str() is used to compare only up to
    // it.
    EXPECT_EQ(Format(v), buf.c_str());
}

TEST(BookmarkText, AcceptsJsonWhitespaceAndAnyKeyOrder) {
    // The first text has its version last and ends in a line break, so neither key order nor outer
    // whitespace matters. The second spells its numbers with exponents, which the reader refuses
    // for the version only.
    const char* texts[] = {
        " { \"up\" : [0, 1, 0], \"eye\":[0,0,10],\"target\":[0,0,0],\"distance\":10,\"fov\":30,"
        "\"projection\":\"perspective\",\"vantor-bookmark\":1 }\r\n",
        "{\"vantor-bookmark\":1,\"projection\":\"orthographic\",\"eye\":[0,0,1E1],\"target\":[0,0,0],\"up\":[0,1,0],"
        "\"distance\":10.0,\"height\":2.5e0}",
    };
    for (const char* t : texts) {
        BookmarkView v;
        const char* pszError = nullptr;
        EXPECT_TRUE(ParseBookmark(t, &v, &pszError)) << t << ": " << pszError;
        // Both spellings, 10 and 1E1, must give the same float.
        EXPECT_EQ(10.0f, v.afEye[2]);
    }
}

// Every text is refused, and the view handed in stays as it was.
TEST(BookmarkText, RefusesBadText) {
    const std::string good = "{\"vantor-bookmark\":1,\"projection\":\"perspective\",\"eye\":[0,0,10],\"target\":[0,0,0],"
                             "\"up\":[0,1,0],\"distance\":10,\"fov\":45}";
    // Replaces the first match only. The check that the match exists keeps a misspelled pattern
    // from passing unnoticed as a test of the unchanged text.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        return s.replace(at, from.size(), to);
    };
    // Each entry pairs a reason, shown when a check fails, with its text. The cut inside a number
    // ends at "distance":1, which would be a legal number if the object went on. The cut at 30
    // characters ends inside the key "projection". For the distance of 11, eye and target are
    // exactly 10 apart.
    const struct {
        const char* pszWhy;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not an object", "[1,2,3]"},
        {"truncated in a number", good.substr(0, good.find("10,\"fov\"") + 1)},
        {"truncated before the end", good.substr(0, good.size() - 1)},
        {"truncated in a string", good.substr(0, 30)},
        {"text after the object", good + "x"},
        {"second object", good + good},
        {"no version", with("\"vantor-bookmark\":1,", "")},
        {"future version", with("\"vantor-bookmark\":1", "\"vantor-bookmark\":2")},
        // Versions that read as the float 1 but are not the text 1.
        {"version 0.999999991", with("\"vantor-bookmark\":1", "\"vantor-bookmark\":0.999999991")},
        {"version 1.00000001", with("\"vantor-bookmark\":1", "\"vantor-bookmark\":1.00000001")},
        {"version 1.0", with("\"vantor-bookmark\":1", "\"vantor-bookmark\":1.0")},
        {"version 1e0", with("\"vantor-bookmark\":1", "\"vantor-bookmark\":1e0")},
        {"version 10", with("\"vantor-bookmark\":1", "\"vantor-bookmark\":10")},
        // Eye and target whose float difference overflows, though each is a float and
        // the distance (FLT_MAX) matches their exact separation within the tolerance.
        {"eye and target across the float range", "{\"vantor-bookmark\":1,\"projection\":\"perspective\",\"eye\":[0,0,-1.7015e38],"
                                                  "\"target\":[0,0,1.7015e38],\"up\":[0,1,0],\"distance\":3.4028235e38,\"fov\":45}"},
        {"unknown key", with("\"fov\":45", "\"fov\":45,\"zoom\":1")},
        {"repeated key", with("\"fov\":45", "\"fov\":45,\"fov\":45")},
        {"missing eye", with("\"eye\":[0,0,10],", "")},
        {"height in perspective", with("\"fov\":45", "\"fov\":45,\"height\":3")},
        {"orthographic without height", with("perspective", "orthographic")},
        {"unknown projection", with("perspective", "fisheye")},
        {"two numbers for a vector", with("[0,0,10]", "[0,10]")},
        {"four numbers for a vector", with("[0,0,10]", "[0,0,10,1]")},
        {"string for a number", with("\"distance\":10", "\"distance\":\"10\"")},
        {"NaN", with("\"fov\":45", "\"fov\":NaN")},
        {"Infinity", with("[0,0,10]", "[0,0,Infinity]")},
        {"beyond the float range", with("[0,0,10]", "[0,0,1e39]")},
        {"hex number", with("\"fov\":45", "\"fov\":0x2D")},
        {"leading plus", with("\"fov\":45", "\"fov\":+45")},
        {"leading zero", with("\"fov\":45", "\"fov\":045")},
        {"bare point", with("\"fov\":45", "\"fov\":45.")},
        {"trailing comma", with("\"fov\":45}", "\"fov\":45,}")},
        {"single quotes", with("\"fov\"", "'fov'")},
        {"escape in a key", with("\"fov\"", "\"f\\u006fv\"")},
        {"tab inside a string", with("perspective", "persp\tective")},
        {"field of view 0", with("\"fov\":45", "\"fov\":0")},
        {"field of view 180", with("\"fov\":45", "\"fov\":180")},
        {"negative distance", with("\"distance\":10", "\"distance\":-10")},
        {"distance not matching", with("\"distance\":10", "\"distance\":11")},
        {"eye on the target", with("[0,0,10]", "[0,0,0]")},
        {"up zero", with("\"up\":[0,1,0]", "\"up\":[0,0,0]")},
        {"up along the view", with("\"up\":[0,1,0]", "\"up\":[0,0,1]")},
        {"orthographic height 0", "{\"vantor-bookmark\":1,\"projection\":\"orthographic\",\"eye\":[0,0,10],"
                                  "\"target\":[0,0,0],\"up\":[0,1,0],\"distance\":10,\"height\":0}"},
    };
    for (const auto& c : cases) {
        // Starts from a filled view rather than an empty one, so that a parser which stored fields
        // before it found the error would be caught.
        BookmarkView v = Perspective();
        const BookmarkView before = v;
        const char* pszError = nullptr;
        EXPECT_FALSE(ParseBookmark(c.text.c_str(), &v, &pszError)) << c.pszWhy << ": " << c.text;
        // A refusal must also give its reason.
        EXPECT_NE(nullptr, pszError) << c.pszWhy;
        EXPECT_EQ(0, std::memcmp(&before, &v, sizeof v)) << c.pszWhy;
    }
}

TEST(BookmarkText, RefusesTextLongerThanTheLimitWithoutReadingPastIt) {
    // Valid JSON padded with spaces past the limit: refused by length alone.
    std::string s = "{\"vantor-bookmark\":1" + std::string(kBookmarkMaxText, ' ') + "}";
    BookmarkView v;
    EXPECT_FALSE(ParseBookmark(s.c_str(), &v, nullptr));
    // A null text is an ordinary refusal here, not a crash. Both calls pass null for the reason,
    // which a caller may leave out.
    EXPECT_FALSE(ParseBookmark(nullptr, &v, nullptr));
}

}  // namespace
