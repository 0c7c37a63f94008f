// Storage of the view history, watched through the process's non-throwing
// operator new, which this executable replaces. Where the component does not use
// the executable's allocator (a DLL has its own runtime), the tests are skipped.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <vector>

#include "support/TestUtil.h"

namespace {

struct AllocWatch {
    bool bWatching = false;
    int nFailNext = 0;  // allocations to refuse while watching
    size_t nSizes = 0;
    size_t aSizes[64] = {};
};
AllocWatch g_watch;

}  // namespace

void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (g_watch.bWatching) {
        if (g_watch.nSizes < 64) g_watch.aSizes[g_watch.nSizes++] = n;
        if (g_watch.nFailNext > 0) {
            --g_watch.nFailNext;
            return nullptr;
        }
    }
    try {
        return ::operator new(n);
    } catch (...) {
        return nullptr;
    }
}

namespace {

class SequenceViewMemory : public ::testing::Test {
protected:
    void SetUp() override {
        v = vt::CreateVantor<IVantor3>();
        ASSERT_TRUE(v);
        ASSERT_EQ(S_OK, vt::Query<IVantor2>(v)->SetView3DObjectInterface(host.View()));
        g_watch = AllocWatch();
    }
    void TearDown() override {
        g_watch = AllocWatch();
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
    }
    // Storage sizes, in entries, requested during one SetSequenceView.
    std::vector<size_t> Record(HRESULT hrExpected, int nFail = 0) {
        g_watch.nSizes = 0;
        g_watch.nFailNext = nFail;
        g_watch.bWatching = true;
        EXPECT_EQ(hrExpected, v->SetSequenceView());
        g_watch.bWatching = false;
        std::vector<size_t> sizes;
        sizes.reserve(64);
        for (size_t i = 0; i < g_watch.nSizes; ++i) sizes.push_back(g_watch.aSizes[i]);
        return sizes;
    }
    int Count() {
        INT n = -1;
        v->NumSequenceViews(&n);
        return n;
    }
    int Index() {
        INT i = -1;
        v->SequenceView(&i);
        return i;
    }
    // The component's storage requests are whole multiples of one reference.
    static std::vector<size_t> Entries(const std::vector<size_t>& sizes) {
        std::vector<size_t> r;
        for (size_t s : sizes) r.push_back(s / sizeof(void*));
        return r;
    }

    fake::FakeHost host;
    ComPtr<IVantor3> v;
};

TEST_F(SequenceViewMemory, CapacityDoubles) {
    std::vector<std::vector<size_t>> grown;
    for (int k = 0; k < 5; ++k) grown.push_back(Entries(Record(S_FALSE)));
    if (grown[0].empty()) GTEST_SKIP() << "the component's allocations are not visible here";
    EXPECT_EQ((std::vector<std::vector<size_t>>{{1}, {2}, {4}, {}, {8}}), grown);
    // Three more views fill the capacity of 8; the ninth doubles it.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(Record(S_FALSE).empty());
    EXPECT_EQ((std::vector<size_t>{16}), Entries(Record(S_FALSE)));
    EXPECT_EQ(9, Count());
}

TEST_F(SequenceViewMemory, TheRepeatAndTheNewViewGrowTheStorageOnce) {
    for (int k = 0; k < 4; ++k) Record(S_FALSE);  // capacity 4, full
    ASSERT_EQ(S_OK, v->PreviousView());
    ASSERT_EQ(S_OK, v->PreviousView());
    std::vector<size_t> sizes = Entries(Record(S_FALSE));
    if (sizes.empty()) GTEST_SKIP() << "the component's allocations are not visible here";
    EXPECT_EQ((std::vector<size_t>{8}), sizes);
    EXPECT_EQ(6, Count());
}

TEST_F(SequenceViewMemory, FailedGrowthGivesEOutOfMemoryAndChangesNothing) {
    struct {
        const char* name;
        int nViews;     // recorded before
        int nBack;      // PreviousView calls before the failing record
    } cases[] = {{"first view", 0, 0}, {"on the last view", 2, 0}, {"inside the history, with a repeat", 4, 2}};
    // A first record always allocates; if none is seen, the allocations are not visible here.
    if (Record(S_FALSE).empty()) GTEST_SKIP() << "the component's allocations are not visible here";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        v = vt::CreateVantor<IVantor3>();
        ASSERT_EQ(S_OK, vt::Query<IVantor2>(v)->SetView3DObjectInterface(host.View()));
        for (int k = 0; k < c.nViews; ++k) Record(S_FALSE);
        for (int k = 0; k < c.nBack; ++k) ASSERT_EQ(S_OK, v->PreviousView());
        const int nCount = Count(), nIndex = Index();
        const int nSnapshots = host.LiveSnapshots();

        EXPECT_FALSE(Record(E_OUTOFMEMORY, 1).empty());
        EXPECT_EQ(nCount, Count());
        EXPECT_EQ(nIndex, Index());
        EXPECT_EQ(nSnapshots, host.LiveSnapshots());  // the new snapshot was given back

        // Memory is back: the same record succeeds.
        Record(S_FALSE);
        EXPECT_EQ(nCount + (c.nBack ? 2 : 1), Count());
        EXPECT_EQ(Count() - 1, Index());
    }
}

}  // namespace
