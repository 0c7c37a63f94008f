// The geometry tests' bound object, with its INavUtils.
#pragma once

#include <gtest/gtest.h>

#include "support/BoundTest.h"
#include "support/TestUtil.h"

using vt::V3;

class BoundVantor : public vt::BoundTest {
protected:
    void SetUp() override {
        // A fatal failure in the base set-up returns from here, before v is queried.
        ASSERT_NO_FATAL_FAILURE(vt::BoundTest::SetUp());
        utils = vt::Query<INavUtils>(v);
    }
    void TearDown() override {
        // Released before the base teardown, so that this reference does not outlive it.
        utils = nullptr;
        vt::BoundTest::TearDown();
    }

    ComPtr<INavUtils> utils;
};
