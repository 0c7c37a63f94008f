// Allocation failure anywhere in the component: E_OUTOFMEMORY, with everything a
// host or a client can see as it was, and the same call succeeding once memory
// is back. Each case is run with its first, second, ... allocation failing until
// the call makes no more allocations. The failing allocator replaces malloc and
// operator new in this executable, which AddressSanitizer does itself, so these
// tests run in the normal build only.
#include <gtest/gtest.h>

#include <functional>

#include "FailingAllocator.h"
#include "World.h"

namespace {

#define SKIP_WITHOUT_FAILING_ALLOCATOR() \
    if (!failalloc::Available()) GTEST_SKIP() << "allocator replaced by the sanitizer"

struct OomCase {
    const char* name;
    std::function<void(it::World&)> prepare;  // after binding
    std::function<HRESULT(it::World&)> call;
};

it::TimerSink g_sink;

const OomCase kCases[] = {
    {"RegisterInterestInTimer", nullptr, [](it::World& w) { return w.u->RegisterInterestInTimer(&g_sink); }},
    {"SetCrosshairsEnabled", nullptr, [](it::World& w) { return w.v->SetCrosshairsEnabled(1); }},
    {"SetSequenceView", nullptr, [](it::World& w) { return w.v3->SetSequenceView(); }},
    {"SetSequenceView inside the history",
     [](it::World& w) {
         for (int i = 0; i < 3; ++i) {
             w.v3->SetSequenceView();
             w.v->Examine(0.1f, 0, 0);
         }
         w.v3->PreviousView();
     },
     [](it::World& w) { return w.v3->SetSequenceView(); }},
};

TEST(OutOfMemory, EveryAllocationOfACallFailsCleanly) {
    SKIP_WITHOUT_FAILING_ALLOCATOR();
    for (const OomCase& c : kCases) {
        for (uint64_t n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << c.name << ", allocation " << n << " fails");
            it::World w;
            ASSERT_TRUE(w.Create());
            if (c.prepare) c.prepare(w);
            const std::vector<double> before = w.State();
            failalloc::FailFrom(n);
            const HRESULT hr = c.call(w);
            failalloc::Disarm();
            if (failalloc::Failed() == 0) {
                // Past the call's last allocation: it simply succeeds.
                EXPECT_TRUE(SUCCEEDED(hr));
                EXPECT_GT(n, 1u) << "the call allocates nothing";
                w.u->UnregisterInterestInTimer(&g_sink);
                break;
            }
            EXPECT_EQ(E_OUTOFMEMORY, hr);
            EXPECT_EQ(before, w.State());
            // With memory back the same call works.
            EXPECT_TRUE(SUCCEEDED(c.call(w)));
            w.u->UnregisterInterestInTimer(&g_sink);
        }
    }
}

// A client refused for lack of memory is not called; one that got in is.
TEST(OutOfMemory, ARefusedTimerClientIsNeverCalled) {
    SKIP_WITHOUT_FAILING_ALLOCATOR();
    it::World w;
    ASSERT_TRUE(w.Create());
    it::TimerSink refused, accepted;
    failalloc::FailFrom(1);
    EXPECT_EQ(E_OUTOFMEMORY, w.u->RegisterInterestInTimer(&refused));
    failalloc::Disarm();
    ASSERT_EQ(S_OK, w.u->RegisterInterestInTimer(&accepted));
    w.Tick();
    EXPECT_EQ(0, refused.ticks);
    EXPECT_EQ(1, accepted.ticks);
    EXPECT_EQ(S_OK, w.u->UnregisterInterestInTimer(&accepted));
}

// Creating an object: every allocation of the class factory's CreateInstance.
TEST(OutOfMemory, CreateInstanceGivesOutOfMemoryAndNoObject) {
    SKIP_WITHOUT_FAILING_ALLOCATOR();
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    for (uint64_t n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        IVantor2* p = reinterpret_cast<IVantor2*>(0x1);
        failalloc::FailFrom(n);
        const HRESULT hr = factory->CreateInstance(nullptr, IID_IVantor2, reinterpret_cast<void**>(&p));
        failalloc::Disarm();
        if (failalloc::Failed() == 0) {
            ASSERT_EQ(S_OK, hr);
            EXPECT_GT(n, 1u);
            p->Release();
            break;
        }
        EXPECT_EQ(E_OUTOFMEMORY, hr);
        EXPECT_EQ(nullptr, p);
    }
    // The process-wide list of objects grows now and then: with more and more
    // objects alive, fail the allocation after the object's own each time.
    std::vector<ComPtr<IVantor2>> alive;
    int nGrowths = 0;
    for (int i = 0; i < 40; ++i) {
        IVantor2* p = reinterpret_cast<IVantor2*>(0x1);
        failalloc::FailFrom(2);
        const HRESULT hr = factory->CreateInstance(nullptr, IID_IVantor2, reinterpret_cast<void**>(&p));
        failalloc::Disarm();
        if (failalloc::Failed() != 0) {
            ++nGrowths;
            EXPECT_EQ(E_OUTOFMEMORY, hr) << i << " objects alive";
            EXPECT_EQ(nullptr, p);
            if (SUCCEEDED(hr) && p) p->Release();
        } else {
            ASSERT_EQ(S_OK, hr);
            p->Release();
        }
        alive.push_back(vt::CreateVantor());
    }
    EXPECT_GT(nGrowths, 0);
    alive.clear();
    factory = nullptr;
    EXPECT_EQ(S_OK, DllCanUnloadNow());
}

// Frame-time samples that cannot be stored: frames go on, and the next frame
// with memory starts the window again.
TEST(OutOfMemory, FrameSamplesWaitForMemory) {
    SKIP_WITHOUT_FAILING_ALLOCATOR();
    it::World w;
    ASSERT_TRUE(w.Create());
    it::TimerSink sink;
    ASSERT_EQ(S_OK, w.u->RegisterInterestInTimer(&sink));
    ComPtr<IHostView> view;
    ASSERT_EQ(S_OK, QueryTo(w.host.View(), view));
    w.host.SetFrameTimes(0, 0.25, FALSE);
    failalloc::FailFrom(1, true);
    EXPECT_EQ(S_OK, view->Redraw(0));
    EXPECT_GT(failalloc::Failed(), 0u);
    failalloc::Disarm();
    EXPECT_EQ(S_OK, view->Redraw(0));
    w.Tick();
    EXPECT_EQ(1, sink.ticks);
    EXPECT_EQ(S_OK, w.u->UnregisterInterestInTimer(&sink));
}

}  // namespace
