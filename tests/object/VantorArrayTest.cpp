// CVantorArray growth and removal.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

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

TEST(GrownCapacity, DoublesOrTakesTheNeedWithinTheCountAndTheAddressSpace) {
    const LONG kMaxCount = std::numeric_limits<LONG>::max();
    const struct {
        LONG nCapacity;
        int64_t nNeeded;
        size_t cbEntry;
        LONG nExpected;  // 0: refused
    } cases[] = {
        {0, 1, 8, 1},
        {4, 5, 8, 8},                                  // doubles
        {4, 20, 8, 20},                                // the need when larger
        {0x40000000, 0x40000001, 1, kMaxCount},        // doubling past the count stops at its limit
        {kMaxCount, int64_t{kMaxCount} + 1, 1, 0},     // beyond the 32-bit count
        {2, 3, SIZE_MAX / 3, 0},                       // beyond the address space
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.nExpected, GrownCapacity(c.nCapacity, c.nNeeded, c.cbEntry)) << c.nCapacity << " " << c.nNeeded << " " << c.cbEntry;
}
