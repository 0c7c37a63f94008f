// The portable number text (used where the standard library has no
// floating-point to_chars) against the standard library's own.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "geometry/NumberText.h"

namespace {

using vantor::numtext::PortableFromChars;
using vantor::numtext::PortableToChars;

// Text of f by the standard library's own shortest form. to_chars writes no terminating zero, so
// the string is cut at r.ptr. The longest shortest double text, such as -2.2250738585072014e-308,
// has 24 characters, so 48 leave ample room for both types.
template <class T>
std::string StdText(T f) {
    char buf[48];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

// The same for the portable writer, with its error code checked too. The check is an EXPECT
// because ASSERT macros need a function that returns void.
template <class T>
std::string PortableText(T f) {
    char buf[48];
    const std::to_chars_result r = PortableToChars(buf, buf + sizeof buf, f);
    EXPECT_EQ(std::errc(), r.ec);
    return std::string(buf, r.ptr);
}

// Compares bytes, not values: 0.0 == -0.0 holds, so a lost minus sign on zero would get past an
// ordinary comparison.
template <class T>
bool SameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Text of the portable form reads back bit for bit through both readers, and
// is the standard's text, or (only next to a power of two) one digit longer.
template <class T>
void CheckValue(T f) {
    const std::string p = PortableText(f);
    const std::string s = StdText(f);
    T viaStd = 0, viaPortable = 0;
    const std::from_chars_result r1 = std::from_chars(p.data(), p.data() + p.size(), viaStd);
    const std::from_chars_result r2 = PortableFromChars(p.data(), p.data() + p.size(), viaPortable);
    // A failed ASSERT leaves only CheckValue; the calling loop goes on with its next value.
    ASSERT_EQ(std::errc(), r1.ec) << p;
    ASSERT_EQ(std::errc(), r2.ec) << p;
    EXPECT_EQ(p.data() + p.size(), r2.ptr) << p;
    EXPECT_TRUE(SameBits(f, viaStd)) << p;
    EXPECT_TRUE(SameBits(f, viaPortable)) << p;
    if (p != s) {
        int e = 0;
        // frexp gives a mantissa in [0.5, 1), so m is exactly 0.5 only when the magnitude is a
        // power of two: 8 is 0.5 * 2^4. There the gap to the next value below is half the gap
        // above, and only there is a longer text let through.
        const T m = std::frexp(std::fabs(f), &e);
        EXPECT_TRUE(m == T(0.5) && p.size() == s.size() + 1) << "portable " << p << " standard " << s;
    }
}

TEST(NumberText, TableMatchesTheStandardText) {
    const float floats[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 0.3f, 100000.0f, 1e5f, 1234567.0f, 1e7f, 1e-7f,
                            0.001f, 123.456f, FLT_MAX, -FLT_MAX, FLT_MIN, FLT_TRUE_MIN, 3.4028e38f, 1e-30f,
                            16777216.0f, 16777217.0f, 0.5f, 2.5e-5f, 57.29578f, 1e10f, 1e21f};
    for (float f : floats) {
        CheckValue(f);
        // Stricter than CheckValue: for these values the extra digit is not allowed either.
        EXPECT_EQ(StdText(f), PortableText(f));
    }
    const double doubles[] = {0.0, -0.0, 1.0, 0.1, 1.0 / 3.0, 1e100, 1e-100, DBL_MAX, DBL_MIN, 4.9e-324,
                              123456789012345678.0, 1e16, 1e17, 0.000123, 2.0 / 60.0};
    for (double d : doubles) {
        CheckValue(d);
        EXPECT_EQ(StdText(d), PortableText(d));
    }
    EXPECT_EQ("inf", PortableText(INFINITY));
    EXPECT_EQ("-inf", PortableText(-INFINITY));
    EXPECT_EQ("nan", PortableText(std::nanf("")));
}

TEST(NumberText, RandomBitPatternsReadBack) {
    // The fixed seed gives the same patterns on each run, so a failure can be repeated.
    std::mt19937_64 rng(33);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = rng();
        float f;
        // The float takes the low half of the same 64 bits that make the double.
        const uint32_t b32 = static_cast<uint32_t>(bits);
        std::memcpy(&f, &b32, sizeof f);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Patterns for infinity and NaN are skipped, since a NaN's text does not carry all its
        // bits and could not read back bit for bit.
        if (std::isfinite(f)) CheckValue(f);
        if (std::isfinite(d)) CheckValue(d);
    }
}

TEST(NumberText, ReadingRefusesWhatTheStandardRefuses) {
    struct Case {
        const char* text;
        std::errc ec;
        // Compared only where ec is success. "0x10" gives 1: the 0 is read and the x ends the
        // number.
        size_t consumed;
        double value;
    } cases[] = {
        {"1.5", std::errc(), 3, 1.5},
        {"-2e3,", std::errc(), 4, -2000.0},
        {"+1", std::errc::invalid_argument, 0, 0},
        {" 1", std::errc::invalid_argument, 0, 0},
        {"", std::errc::invalid_argument, 0, 0},
        {"x", std::errc::invalid_argument, 0, 0},
        {"0x10", std::errc(), 1, 0.0},
        {"1e999", std::errc::result_out_of_range, 5, 0},
        {"1e-999", std::errc::result_out_of_range, 6, 0},
    };
    for (const Case& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        // 7.0 is the value of no case, so an output that was written on failure shows.
        double vStd = 7.0, vPortable = 7.0;
        const std::from_chars_result rs = std::from_chars(c.text, end, vStd);
        const std::from_chars_result rp = PortableFromChars(c.text, end, vPortable);
        EXPECT_EQ(c.ec, rp.ec) << c.text;
        EXPECT_EQ(rs.ec, rp.ec) << c.text;
        if (c.ec == std::errc()) {
            EXPECT_EQ(c.consumed, static_cast<size_t>(rp.ptr - c.text)) << c.text;
            EXPECT_EQ(rs.ptr, rp.ptr) << c.text;
            EXPECT_EQ(c.value, vPortable) << c.text;
        } else {
            EXPECT_EQ(7.0, vPortable) << c.text;  // untouched
        }
    }
    // A subnormal float is a value, not an error.
    float f = 0;
    // 1e-40 lies below FLT_MIN, about 1.18e-38, but above the smallest subnormal; a reader that
    // flushed it to zero would fail the last check.
    const char* sub = "1e-40";
    EXPECT_EQ(std::errc(), PortableFromChars(sub, sub + 5, f).ec);
    EXPECT_GT(f, 0.0f);
}

}  // namespace
