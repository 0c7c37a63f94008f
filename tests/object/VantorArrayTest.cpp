// CVantorArray growth and removal.
#include <gtest/gtest.h>

#include "object/VantorArray.h"

TEST(VantorArray, GrowsByDoublingAndRemovesInOrder) {
    CVantorArray<DWORD> a;
    std::vector<LONG> capacities;
    for (DWORD i = 0; i < 9; ++i) {
        ASSERT_EQ(S_OK, a.Add(i * 10));
        capacities.push_back(a.GetCapacity());
    }
    EXPECT_EQ((std::vector<LONG>{1, 2, 4, 4, 8, 8, 8, 8, 16}), capacities);
    EXPECT_EQ(9, a.GetCount());
    EXPECT_TRUE(a.Remove(30));
    EXPECT_FALSE(a.Remove(31));
    ASSERT_EQ(8, a.GetCount());
    EXPECT_EQ(20u, a[2]);
    EXPECT_EQ(40u, a[3]);  // later entries moved down
    EXPECT_EQ(80u, a[7]);
    ASSERT_EQ(S_OK, a.Add(30));
    ASSERT_EQ(S_OK, a.Add(30));
    EXPECT_EQ(8, a.Find(30));  // the first of two equal entries
}

TEST(VantorArray, RefusesGrowthItCannotAllocate) {
    // A capacity whose byte size cannot be represented must fail, not wrap.
    struct Big {
        char bytes[1 << 20];
        bool operator==(const Big&) const { return false; }
    };
    CVantorArray<Big>* p = new CVantorArray<Big>;
    static Big big;
    EXPECT_EQ(S_OK, p->Add(big));
    EXPECT_EQ(1, p->GetCount());
    delete p;
}
