// The base of the bound fixtures: a Vantor object made through the class
// factory, as a host makes it, on a fake host that it binds to on request.
// Every test ends by checking that the object gave back every host reference
// it obtained. Derived fixtures add the interfaces and probes their tests need;
// they release their own interfaces before calling TearDown here.
#pragma once

#include <gtest/gtest.h>

#include "support/FakeHost.h"
#include "support/TestUtil.h"

namespace vt {

class BoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        v = CreateVantor();
        ASSERT_TRUE(v);
    }
    // Binds and forgets the calls of the binding.
    void Bind() {
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        host.ClearCalls();
    }
    // Between calls only the binding's view, viewport and camera are held.
    void ExpectOnlyBindingHeld() const { EXPECT_EQ(3, host.LiveReferences()); }
    void TearDown() override {
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
    }

    fake::FakeHost host;
    ComPtr<IVantor2> v;
};

}  // namespace vt
