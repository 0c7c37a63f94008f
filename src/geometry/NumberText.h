// Floating-point numbers as text and back: the shortest form that reads back
// to the same value, as std::to_chars/std::from_chars give it. Standard
// libraries without the floating-point overloads (libc++ before 17, as the
// WebAssembly toolchain ships it) get the portable forms below, built on
// snprintf/strtod; bookmarks and records then read the same on every build.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace vantor {
namespace numtext {

// Writes f into [first, last) in the shortest round-trip digits, fixed or
// scientific whichever is shorter (fixed on a tie), "inf", "-inf", "nan" for the
// others. The digits are those nearest to f of the fewest that read back; at a
// power of two a form one digit longer than the shortest may come out (it
// still reads back exactly).
template <class T>
std::to_chars_result PortableToChars(char* first, char* last, T f) {
    constexpr int kMaxDigits = sizeof(T) == sizeof(float) ? 9 : 17;
    char out[48];
    int n = 0;
    if (std::signbit(f) && !std::isnan(f)) out[n++] = '-';
    const T a = std::fabs(f);
    if (std::isnan(f) || std::isinf(f)) {
        std::memcpy(out + n, std::isnan(f) ? "nan" : "inf", 3);
        n += 3;
    } else {
        // Digits d.ddd and exponent e of the fewest digits that read back.
        char sci[40];
        int p = 1;
        for (; p < kMaxDigits; ++p) {
            std::snprintf(sci, sizeof sci, "%.*e", p - 1, static_cast<double>(a));
            const T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(sci, nullptr))
                                                       : static_cast<T>(std::strtod(sci, nullptr));
            if (back == a) break;
        }
        std::snprintf(sci, sizeof sci, "%.*e", p - 1, static_cast<double>(a));
        char digits[24];
        int nd = 0;
        const char* s = sci;
        for (; *s != 'e'; ++s)
            if (*s != '.') digits[nd++] = *s;
        const int e = std::atoi(s + 1);
        // Scientific: d[.ddd]e(+|-)XX, the exponent at least two digits.
        const int nExp = std::abs(e) >= 100 ? 3 : 2;
        const int sciLen = nd + (nd > 1 ? 1 : 0) + 2 + nExp;
        // Fixed: the digits with the point placed, an integer in full.
        const int fixedLen = e >= 0 ? (nd <= e + 1 ? e + 1 : nd + 1) : 2 + (-e - 1) + nd;
        if (fixedLen <= sciLen) {
            if (e >= nd - 1) {
                // An integer: all its digits, exactly (the shortest digits padded
                // with zeros would read back too, but the standard form is exact).
                n += std::snprintf(out + n, sizeof out - static_cast<size_t>(n), "%.0f", static_cast<double>(a));
            } else if (e >= 0) {
                for (int i = 0; i <= e || i < nd; ++i) {
                    if (i == e + 1) out[n++] = '.';
                    out[n++] = i < nd ? digits[i] : '0';
                }
            } else {
                out[n++] = '0';
                out[n++] = '.';
                for (int i = 0; i < -e - 1; ++i) out[n++] = '0';
                for (int i = 0; i < nd; ++i) out[n++] = digits[i];
            }
        } else {
            out[n++] = digits[0];
            if (nd > 1) out[n++] = '.';
            for (int i = 1; i < nd; ++i) out[n++] = digits[i];
            n += std::snprintf(out + n, sizeof out - static_cast<size_t>(n), "e%c%0*d", e < 0 ? '-' : '+', nExp, std::abs(e));
        }
    }
    if (last - first < n) return {last, std::errc::value_too_large};
    std::memcpy(first, out, static_cast<size_t>(n));
    return {first + n, std::errc()};
}

// Reads a decimal number (optional '-', digits, point, exponent, or inf/nan)
// from the start of [first, last). Out of range (overflow or underflow) is
// result_out_of_range with *pf untouched, as std::from_chars reports it.
template <class T>
std::from_chars_result PortableFromChars(const char* first, const char* last, T& value) {
    char buf[128];
    const size_t n = static_cast<size_t>(last - first);
    const char* p = first;
    if (p != last && *p == '-') ++p;
    const bool bStart = p != last && ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N');
    if (!bStart || n >= sizeof buf) return {first, std::errc::invalid_argument};
    std::memcpy(buf, first, n);
    buf[n] = '\0';
    // No hexadecimal: "0x..." reads as its leading 0, as std::from_chars does.
    if (p + 1 != last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) buf[p + 1 - first] = '\0';
    char* end = nullptr;
    errno = 0;
    const T v = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(buf, &end)) : static_cast<T>(std::strtod(buf, &end));
    if (end == buf) return {first, std::errc::invalid_argument};
    const char* ptr = first + (end - buf);
    // strtod reports ERANGE for subnormal results too; only overflow and a
    // non-zero that reads as zero are out of range.
    if (errno == ERANGE && (std::isinf(v) || v == 0)) return {ptr, std::errc::result_out_of_range};
    value = v;
    return {ptr, std::errc()};
}

#if defined(__cpp_lib_to_chars)
template <class T>
std::to_chars_result ToChars(char* first, char* last, T f) {
    return std::to_chars(first, last, f);
}
template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    return std::from_chars(first, last, value);
}
#else
template <class T>
std::to_chars_result ToChars(char* first, char* last, T f) {
    return PortableToChars(first, last, f);
}
template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    return PortableFromChars(first, last, value);
}
#endif

}  // namespace numtext
}  // namespace vantor
