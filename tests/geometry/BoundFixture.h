// A Vantor object bound to a fake host; every test ends by checking that the
// object gave back every host reference it obtained.
#pragma once

#include <gtest/gtest.h>

#include "support/TestUtil.h"

using vt::V3;

class BoundVantor : public ::testing::Test {
protected:
    void SetUp() override {
        v = vt::CreateVantor();
        ASSERT_TRUE(v);
        utils = vt::Query<INavUtils>(v);
    }
    // Binds and forgets the calls of the binding.
    void Bind() {
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        host.ClearCalls();
    }
    // Between calls only the binding's view, viewport and camera are held.
    void ExpectOnlyBindingHeld() const { EXPECT_EQ(3, host.LiveReferences()); }
    void TearDown() override {
        utils = nullptr;
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
    }

    fake::FakeHost host;
    ComPtr<IVantor2> v;
    ComPtr<INavUtils> utils;
};
