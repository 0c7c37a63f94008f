// Shared helpers: create the component as a host would, compare vectors.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FakeHost.h"
#include "vantor/ComPtr.h"
#include "vantor/vantor.h"

using vantor::ComPtr;
using vantor::QueryTo;

namespace vt {

// A new Vantor object from the library's class factory, asked for I.
template <class I = IVantor2>
ComPtr<I> CreateVantor() {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(S_OK, DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    ComPtr<I> p;
    if (factory) {
        EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, __uuidof(I), reinterpret_cast<void**>(&p)));
    }
    return p;
}

// Another interface of the same object.
template <class I, class T>
ComPtr<I> Query(const ComPtr<T>& p) {
    ComPtr<I> r;
    EXPECT_EQ(S_OK, p.As(r));
    return r;
}

// An expected vector written inline: EXPECT_VEC3_NEAR(p, V3(1, 2, 3), tol).
struct V3 {
    float v[3];
    V3(float x, float y, float z) : v{x, y, z} {}
    operator const float*() const { return v; }
};

// A pick's failure when nothing is hit, distinct from the usual codes so that
// passing it on can be seen.
constexpr HRESULT kNothingHit = static_cast<HRESULT>(0x8004D001u);

// Filler that proves an out-parameter was not written.
constexpr float kSentinel = -12345.678f;
inline void Fill(float* p, int n) {
    for (int i = 0; i < n; ++i) p[i] = kSentinel;
}

inline ::testing::AssertionResult Vec3Near(const char* ea, const char* eb, const char*, const float* a, const float* b, double tol) {
    if (std::fabs(a[0] - b[0]) <= tol && std::fabs(a[1] - b[1]) <= tol && std::fabs(a[2] - b[2]) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ea << " = (" << a[0] << ", " << a[1] << ", " << a[2] << ") vs " << eb << " = (" << b[0]
                                         << ", " << b[1] << ", " << b[2] << "), tolerance " << tol;
}
inline ::testing::AssertionResult Vec3Near(const char* ea, const char* eb, const char* et, const float* a,
                                           std::initializer_list<float> b, double tol) {
    float v[3] = {0, 0, 0};
    int i = 0;
    for (float f : b) v[i++] = f;
    return Vec3Near(ea, eb, et, a, v, tol);
}

// Relative float tolerance for values computed in single precision.
inline double FloatTol(double expected) { return 1e-5 * std::max(1.0, std::fabs(expected)); }

// The arguments of the n-th call of a method, or an empty list.
inline std::vector<double> ArgsOf(const fake::FakeHost& host, const std::string& method, size_t n = 0) {
    auto calls = host.Calls(method);
    return n < calls.size() ? calls[n].args : std::vector<double>{};
}

}  // namespace vt

#define EXPECT_VEC3_NEAR(a, b, tol) EXPECT_PRED_FORMAT3(::vt::Vec3Near, a, b, tol)
#define ASSERT_VEC3_NEAR(a, b, tol) ASSERT_PRED_FORMAT3(::vt::Vec3Near, a, b, tol)
