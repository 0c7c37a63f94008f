/*
 * Binds a new Vantor object to a fake host and checks that destroying it gives back every host
 * reference.
 */
#include <gtest/gtest.h>

#include "support/TestUtil.h"

TEST(Smoke, BindsToFakeHostAndReleasesEverything) {
    fake::FakeHost host;
    {
        auto v = vt::CreateVantor();
        ASSERT_TRUE(v);
        EXPECT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        EXPECT_EQ(3, host.LiveReferences());  // view, viewport, camera
    }
    EXPECT_EQ(0, host.LiveReferences());
}
