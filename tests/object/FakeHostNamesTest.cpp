// The fake host refuses names it does not have, so a misspelt method in a test
// fails instead of silently configuring or counting nothing.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/FakeHost.h"

TEST(FakeHostNames, UnknownMethodsAndInterfacesFailTheTest) {
    fake::FakeHost host;
    EXPECT_NONFATAL_FAILURE(host.SetResult("Nmae", E_FAIL), "no method \"Nmae\"");
    EXPECT_NONFATAL_FAILURE((void)host.Count("Transalte"), "no method \"Transalte\"");
    EXPECT_NONFATAL_FAILURE((void)host.Sequence({"SetEye", "SetEyes"}), "no method \"SetEyes\"");
    EXPECT_NONFATAL_FAILURE(host.SetMissing("IHostViewPort"), "cannot leave out \"IHostViewPort\"");
}

TEST(FakeHostNames, KnownNamesPass) {
    fake::FakeHost host;
    host.SetResult("GetFrame", E_FAIL);
    host.SetMissing("IHostOverlay");
    EXPECT_EQ(0u, host.Count("Translate"));
    EXPECT_TRUE(fake::FakeHost::KnowsMethod("RotateAboutTarget"));
    EXPECT_FALSE(fake::FakeHost::KnowsMethod("QueryInterface"));  // not logged
}
