// The input log's lines on their own: every method's line reads back as the
// same call, and the reader refuses every malformed line with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "record/RecordLog.h"

namespace {

// Checks both directions of the log's text form. Sample builds a call for a method, Line formats
// it, Parse reads it back, and the arguments are compared by the type letters in the method's
// pszArgs. Further tests pin the exact text of a few lines, run a table of malformed ones, and
// check that a cut string is refused. Parse takes its string storage from the caller, so that the
// buffer is still there when the parsed strings are compared.
std::string Line(const RecordCall& call) {
    std::string s(kRecordMaxLine, '\0');
    const size_t n = FormatRecordLine(call, &s[0], s.size());
    // Checked before the resize, which would pad a line that did not fit with zero bytes and hide
    // the overflow.
    EXPECT_LE(n, s.size());
    s.resize(n);
    return s;
}

// Expects the line without its newline; callers cut it off. The storage is wiped on each call, so
// strings parsed earlier into the same vector must not be used afterwards.
bool Parse(const std::string& line, RecordCall* pCall, std::vector<char>& storage, const char** ppszError) {
    storage.assign(kRecordMaxString * 2, '\0');
    return ParseRecordLine(line.data(), line.size(), pCall, storage.data(), storage.size(), ppszError);
}

// A call of method m with awkward values of every kind.
RecordCall Sample(int m, const std::string& text) {
    RecordCall call;
    // The largest clock that fits 32 bits; the table of malformed lines refuses the next number,
    // 4294967296.
    call.uClock = 4294967295u;
    call.iMethod = m;
    const char* pszArgs = GetRecordMethodInfo(m)->pszArgs;
    call.nArgs = static_cast<int>(std::strlen(pszArgs));
    // Negative zero, the largest and smallest magnitudes, NaN, an infinity and fractions without
    // an exact binary form: values that a careless text conversion would change.
    const float aFloats[] = {0.1f, -0.0f, 3.4028235e38f, 1e-45f, NAN, -INFINITY, 1.0f / 3.0f};
    const double aDoubles[] = {1.0 / 144.0, -0.0, 1.7976931348623157e308, 5e-324, NAN, INFINITY, 0.1};
    // Every field is filled whatever the letter is, so a formatter that picked the wrong field
    // would write a value that fails the comparison.
    for (int i = 0; i < call.nArgs; ++i) {
        RecordArg& a = call.aArgs[i];
        a.fValue = aFloats[i % 7];
        // Shifted by the method number, so that methods with a single double do not all test the
        // same value.
        a.dValue = aDoubles[(i + m) % 7];
        // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot
        // be spelled as one negated int literal.
        a.iValue = i % 2 ? -2147483647 - 1 : 2147483647;
        a.uValue = 0x00C0FFEEu;
        a.bPresent = i % 2 == 0;
        a.afVector[0] = 1.5f;
        a.afVector[1] = -2e-38f;
        a.afVector[2] = 7.0f;
        // Replaces the extreme integers set above with a small number counted from 1.
        if (pszArgs[i] == 'k') a.iValue = i + 1;
        // The call only points at the text, so the caller's string must outlive it. The length is
        // given separately, and the string is present even at odd positions.
        if (pszArgs[i] == 's') {
            a.bPresent = true;
            a.pString = text.data();
            a.nString = text.size();
        }
    }
    return call;
}

// Comparing bytes tells -0.0 from 0.0, which == would call equal. Any NaN matches any other, since
// == fails on NaN and their bits may differ.
template <class T>
bool SameFloat(T a, T b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

TEST(RecordLog, EveryMethodsLineReadsBackAsTheSameCall) {
    // Quotes, backslashes, control and non-ASCII bytes in a string.
    const std::string text = "{\"a\":\"\\\\\"}\n\t\x01\xC3\xA9 end";
    // Runs over the whole method range, so a method added to it is covered without a change here.
    for (int m = 0; m < kRecMethodCount; ++m) {
        const RecordCall call = Sample(m, text);
        const std::string line = Line(call);
        ASSERT_FALSE(line.empty());
        ASSERT_EQ('\n', line.back());
        // The sample text holds a line feed of its own, so a count of one proves that it was
        // escaped and that the call stays on one line.
        EXPECT_EQ(1, std::count(line.begin(), line.end(), '\n')) << line;
        RecordCall back;
        std::vector<char> storage;
        const char* pszError = nullptr;
        // Fatal on failure, because the comparisons below would otherwise read a call that was not
        // filled in.
        ASSERT_TRUE(Parse(line.substr(0, line.size() - 1), &back, storage, &pszError)) << line << pszError;
        EXPECT_EQ(call.uClock, back.uClock);
        EXPECT_EQ(m, back.iMethod);
        EXPECT_EQ(call.nArgs, back.nArgs);
        const char* pszArgs = GetRecordMethodInfo(m)->pszArgs;
        for (int i = 0; i < call.nArgs; ++i) {
            const RecordArg& a = call.aArgs[i];
            const RecordArg& b = back.aArgs[i];
            switch (pszArgs[i]) {
                case 'f': EXPECT_TRUE(SameFloat(a.fValue, b.fValue)) << line; break;
                case 'd': EXPECT_TRUE(SameFloat(a.dValue, b.dValue)) << line; break;
                case 'i': case 'k': EXPECT_EQ(a.iValue, b.iValue) << line; break;
                case 'u': EXPECT_EQ(a.uValue, b.uValue) << line; break;
                case 's':
                    // Fatal, because the next line reads through the string's pointer.
                    ASSERT_TRUE(b.bPresent);
                    EXPECT_EQ(text, std::string(b.pString, b.nString)) << line;
                    break;
                case 'v':
                    EXPECT_EQ(a.bPresent, b.bPresent) << line;
                    // An absent vector has no components to compare, so the loop ends at once when
                    // the original was absent.
                    for (int k = 0; k < 3 && a.bPresent; ++k) {
                        EXPECT_TRUE(SameFloat(a.afVector[k], b.afVector[k])) << line;
                    }
                    break;
                // For the remaining letters only presence is compared, not a value.
                default: EXPECT_EQ(a.bPresent, b.bPresent) << line; break;
            }
        }
    }
}

TEST(RecordLog, LinesAreReadable) {
    RecordCall call;
    call.uClock = 1500;
    call.iMethod = kRec_IVantor_Seek;
    call.nArgs = 5;
    call.aArgs[0].iValue = 100;
    call.aArgs[1].iValue = -3;
    call.aArgs[2].fValue = 0.25f;
    call.aArgs[3].iValue = 1;
    // Presence is all that is written for this argument: it shows as the word out.
    call.aArgs[4].bPresent = true;
    EXPECT_EQ("1500 IVantor.Seek 100 -3 0.25 1 out\n", Line(call));
    // Only the method changes; nArgs is still 5. The line nevertheless has three arguments, so
    // their number and kinds come from the method: the third is now a pointer shown as null, and
    // the 0.25 is ignored.
    call.iMethod = kRec_INavTerrain_Update;
    EXPECT_EQ("1500 INavTerrain.Update 100 -3 null\n", Line(call));
    call.iMethod = kRec_IVantor_SetCrosshairColor;
    call.aArgs[0].uValue = 0xFF00FFu;
    EXPECT_EQ("1500 IVantor.SetCrosshairColor 0xff00ff\n", Line(call));
}

TEST(RecordLog, RefusesMalformedLines) {
    // The label names the fault and is printed when a check fails. Several numbers lie just past a
    // limit, such as 2147483648 for an integer. The NUL case passes its length, 17, because a
    // string built from the bare literal would end before that byte.
    const struct {
        const char* pszWhy;
        std::string line;
    } cases[] = {
        {"empty", ""},
        {"no clock", "IVantor.Zoom 1"},
        {"negative clock", "-5 IVantor.Zoom 1"},
        {"clock beyond 32 bits", "4294967296 IVantor.Zoom 1"},
        {"clock with a leading zero", "012 IVantor.Zoom 1"},
        {"unknown method", "5 IVantor.Explode 1"},
        {"method of the wrong interface", "5 IVantor3.Zoom 1"},
        {"unqualified method", "5 Zoom 1"},
        {"missing argument", "5 IVantor.Pan 1"},
        {"extra argument", "5 IVantor.Pan 1 2 3"},
        {"two spaces", "5  IVantor.Zoom 1"},
        {"trailing space", "5 IVantor.Zoom 1 "},
        {"tab", "5\tIVantor.Zoom 1"},
        {"carriage return", "5 IVantor.Zoom 1\r"},
        {"NUL byte", std::string("5 IVantor.Zoom 1\0", 17)},
        {"word for a float", "5 IVantor.Zoom one"},
        {"hex float", "5 IVantor.Zoom 0x1p3"},
        {"float beyond range", "5 IVantor.Zoom 1e39"},
        {"float with plus", "5 IVantor.Zoom +1"},
        {"float with a bare point", "5 IVantor.Zoom 1."},
        {"float with junk", "5 IVantor.Zoom 1.5x"},
        {"integer beyond 32 bits", "5 IVantor.AlignView 2147483648"},
        {"integer as a float", "5 IVantor.AlignView 1.0"},
        {"minus zero integer", "5 IVantor.AlignView -0"},
        {"colour without 0x", "5 IVantor.SetCrosshairColor ff00ff"},
        {"colour of nine digits", "5 IVantor.SetCrosshairColor 0x100000000"},
        {"out-pointer as a number", "5 IVantor.GetAutoOrbitPoint 1"},
        {"window as a word", "5 IVantor.ZoomAreaErase window 1 2 3 4"},
        {"view as a word", "5 IVantor.SetView3DObjectInterface host"},
        {"sink without number", "5 INavUtils.RegisterInterestInTimer sink"},
        {"sink 0", "5 INavUtils.RegisterInterestInTimer sink0"},
        {"sink with junk", "5 INavUtils.RegisterInterestInTimer sink1x"},
        {"vector of two", "5 INavUtils.RayIntersect 1 2 1,2 out out out"},
        {"vector of four", "5 INavUtils.RayIntersect 1 2 1,2,3,4 out out out"},
        {"vector with a space", "5 INavUtils.RayIntersect 1 2 1, 2,3 out out out"},
        {"unquoted string", "5 IVantor4.GoToBookmark {} 1"},
        {"unterminated string", "5 IVantor4.GoToBookmark \"{} 1"},
        {"bad escape", "5 IVantor4.GoToBookmark \"\\n\" 1"},
        {"short hex escape", "5 IVantor4.GoToBookmark \"\\x4\" 1"},
        {"raw byte in a string", "5 IVantor4.GoToBookmark \"\xC3\xA9\" 1"},
        {"string cut when recorded", "5 IVantor4.GoToBookmark \"abc\"... 1"},
        {"text after a string", "5 IVantor4.GoToBookmark \"abc\"x 1"},
        {"double beyond its range", "5 IVantor5.Advance 1e309"},
        {"double in hex", "5 IVantor5.Advance 0x1p-4"},
        {"too long", "5 IVantor.Zoom " + std::string(kRecordMaxLine, '1')},
    };
    for (const auto& c : cases) {
        RecordCall call;
        // A marker value: if the parser stored a clock before it found the fault, 77 would be
        // gone.
        call.uClock = 77;
        std::vector<char> storage;
        // Starts as null, so the check below proves that the parser gave a reason.
        const char* pszError = nullptr;
        EXPECT_FALSE(Parse(c.line, &call, storage, &pszError)) << c.pszWhy;
        EXPECT_NE(nullptr, pszError) << c.pszWhy;
        EXPECT_EQ(77u, call.uClock) << c.pszWhy << ": the call is left as it was";
    }
}

TEST(RecordLog, ACutStringIsMarkedSoThatItIsNotReplayed) {
    const std::string text(kRecordMaxString, 'a');
    RecordCall call = Sample(kRec_IVantor4_GoToBookmark, text);
    // The flag is set by hand, as the text itself is whole; it is what makes the formatter put
    // three dots after the closing quote.
    call.aArgs[0].bTruncated = true;
    const std::string line = Line(call);
    EXPECT_NE(std::string::npos, line.find("\"..."));
    RecordCall back;
    std::vector<char> storage;
    const char* pszError = nullptr;
    // Refusing the marked line keeps a call with only part of its string from passing as the real
    // one.
    EXPECT_FALSE(Parse(line.substr(0, line.size() - 1), &back, storage, &pszError));
}

}  // namespace
