// vantor::RefCounted as a host object uses it: its own count and deletion, and
// the hooks a part counted by a root, a free-listed or a logging object needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestUtil.h"
#include "vantor/RefCounted.h"

namespace {

// Counts deletions, so a test sees when the last release deleted the object.
struct COwn final : vantor::RefCounted<COwn, IHostUnitsSource, IHostFrameListener> {
    explicit COwn(int* pDeleted) : m_pDeleted(pDeleted) {}
    ~COwn() { ++*m_pDeleted; }
    HRESULT STDMETHODCALLTYPE GetUnits(INT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FrameBegin(DWORD, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FrameEnd(DWORD, DWORD) override { return S_OK; }
    int* m_pDeleted;
};

TEST(RefCounted, AnswersItsInterfacesWithOneIdentityAndDeletesItselfAtTheLastRelease) {
    int nDeleted = 0;
    COwn* p = new COwn(&nDeleted);
    struct Case {
        REFIID iid;
        HRESULT hr;
        void* pExpected;
    };
    const Case cases[] = {
        {IID_IUnknown, S_OK, static_cast<IUnknown*>(static_cast<IHostUnitsSource*>(p))},
        {IID_IHostUnitsSource, S_OK, static_cast<IHostUnitsSource*>(p)},
        {IID_IHostFrameListener, S_OK, static_cast<IHostFrameListener*>(p)},
        {IID_IHostView, E_NOINTERFACE, nullptr},
    };
    for (const Case& c : cases) {
        void* pv = &nDeleted;  // not null: a refusal must clear it
        EXPECT_EQ(c.hr, p->QueryInterface(c.iid, &pv));
        EXPECT_EQ(c.pExpected, pv);
        if (pv) static_cast<IUnknown*>(pv)->Release();
    }
    EXPECT_EQ(E_POINTER, p->QueryInterface(IID_IUnknown, nullptr));
    // Every interface leads back to the same identity.
    IUnknown* pFromListener = nullptr;
    ASSERT_EQ(S_OK, static_cast<IHostFrameListener*>(p)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pFromListener)));
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<IHostUnitsSource*>(p)), pFromListener);
    EXPECT_EQ(1u, pFromListener->Release());
    EXPECT_EQ(0, nDeleted);
    EXPECT_EQ(2u, p->AddRef());
    EXPECT_EQ(1u, static_cast<IHostFrameListener*>(p)->Release());
    EXPECT_EQ(0, nDeleted);
    EXPECT_EQ(0u, static_cast<IHostUnitsSource*>(p)->Release());
    EXPECT_EQ(1, nDeleted);
}

// A part of a root: starts with no reference, tells the root of every change,
// is never deleted by its count, and notes releases with none out.
struct CPart final : vantor::RefCounted<CPart, IHostUnitsSource> {
    explicit CPart(std::vector<std::string>* pLog) : RefCounted(0), m_pLog(pLog) {}
    HRESULT STDMETHODCALLTYPE GetUnits(INT*) override { return S_OK; }
    ULONG Count() const { return RefCount(); }

    void OnAddRef() { m_pLog->push_back("add " + std::to_string(RefCount())); }
    void OnRelease(ULONG cLeft) { m_pLog->push_back("release " + std::to_string(cLeft)); }
    ULONG OnOverRelease() {
        m_pLog->push_back("over-release");
        return 7;
    }
    void OnQueryInterface() { m_pLog->push_back("query"); }
    std::vector<std::string>* m_pLog;
};

TEST(RefCounted, HooksSeeEveryChangeInOrderAndAnOverReleaseLeavesTheCountAtZero) {
    std::vector<std::string> log;
    CPart part(&log);
    EXPECT_EQ(0u, part.Count());
    EXPECT_EQ(1u, part.AddRef());
    void* pv = nullptr;
    EXPECT_EQ(S_OK, part.QueryInterface(IID_IHostUnitsSource, &pv));
    EXPECT_EQ(E_NOINTERFACE, part.QueryInterface(IID_IHostView, &pv));
    EXPECT_EQ(1u, part.Release());
    EXPECT_EQ(0u, part.Release());  // the last: the hook keeps the object
    EXPECT_EQ(7u, part.Release());  // none out: the hook answers
    EXPECT_EQ(0u, part.Count());
    EXPECT_EQ(1u, part.AddRef());   // usable again, as a recycled object is
    EXPECT_EQ(0u, part.Release());
    const std::vector<std::string> expected = {"add 1", "query", "add 2", "query", "release 1", "release 0",
                                               "over-release", "add 1", "release 0"};
    EXPECT_EQ(expected, log);
}

}  // namespace
