// The public host-kit helpers on their own: vantor::ComPtr and vantor::InterfaceMap,
// on a small counted object with two interfaces (the second at a non-zero offset).
//
// NDEBUG is cleared so that ComPtr's out-parameter check is compiled in; the
// interfaces below exist only in this file, so its ComPtr instances are its own.
#undef NDEBUG
#include <gtest/gtest.h>

#include <cassert>
#include <memory>
#include <vector>

#include "vantor/ComPtr.h"
#include "vantor/InterfaceMap.h"

// The identifiers declared here differ only in their last byte, so an IID comparison that stopped
// short of the full sixteen bytes would mix them up and the tests below would notice.
VANTOR_DECLARE_IID(IKitFirst, 0x6a1f0c52, 0x1d3e, 0x4b7a, 0x9e, 0x21, 0x50, 0x77, 0x3c, 0x0a, 0x11, 0x01);
VANTOR_DECLARE_IID(IKitSecond, 0x6a1f0c52, 0x1d3e, 0x4b7a, 0x9e, 0x21, 0x50, 0x77, 0x3c, 0x0a, 0x11, 0x02);
VANTOR_DECLARE_IID(IKitDerived, 0x6a1f0c52, 0x1d3e, 0x4b7a, 0x9e, 0x21, 0x50, 0x77, 0x3c, 0x0a, 0x11, 0x03);
// No interface type stands behind this identifier or the next. The first is answered through an
// entry that names its IID explicitly; the second has no entry, so a query for it runs through the
// whole map and is refused.
VANTOR_DECLARE_GUID(IID_KitTag, 0x6a1f0c52, 0x1d3e, 0x4b7a, 0x9e, 0x21, 0x50, 0x77, 0x3c, 0x0a, 0x11, 0x04);
VANTOR_DECLARE_GUID(IID_KitUnknownToAll, 0x6a1f0c52, 0x1d3e, 0x4b7a, 0x9e, 0x21, 0x50, 0x77, 0x3c, 0x0a, 0x11, 0x05);

struct IKitFirst : IUnknown {
    virtual int STDMETHODCALLTYPE First() = 0;
};
struct IKitDerived : IKitFirst {
    virtual int STDMETHODCALLTYPE Derived() = 0;
};
struct IKitSecond : IUnknown {
    virtual int STDMETHODCALLTYPE Second() = 0;
};

namespace {

using vantor::ComPtr;

// Both bases derive from IUnknown separately, and one set of overrides serves the two, so a
// reference taken through either base lands in the same count. Release does not delete, which lets
// the tests keep the object on the stack and read the count after the last reference is gone.
class CKitObject final : public IKitDerived, public IKitSecond {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        ++m_nQueries;
        // The casts to IKitDerived and IKitSecond choose a base explicitly, since a direct
        // conversion to IUnknown would be ambiguous here. IKitFirst is answered with the
        // IKitDerived pointer because it is that interface's base. The tag entry hands out the
        // IKitSecond pointer without consulting m_bSecondOffered.
        return vantor::InterfaceMap(riid, ppv)
            .Identity(static_cast<IKitDerived*>(this))
            .Entry<IKitFirst>(static_cast<IKitDerived*>(this))
            .Entry(static_cast<IKitDerived*>(this), m_bDerivedOffered)
            .EntryIf(static_cast<IKitSecond*>(this),
                     [this] {
                         ++m_nSecondChecks;
                         return m_bSecondOffered;
                     })
            .Entry(IID_KitTag, static_cast<IKitSecond*>(this))
            .Answer();
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Looks at the watched pointer at the moment of the Release, which is the only time the
        // order inside ComPtr::Reset can be seen. With no pointer watched it records false.
        m_releasedWhileHeld.push_back(m_pWatched && m_pWatched->Get() != nullptr);
        return --m_cRef;
    }
    int STDMETHODCALLTYPE First() override { return 1; }
    int STDMETHODCALLTYPE Derived() override { return 3; }
    int STDMETHODCALLTYPE Second() override { return 2; }

    ULONG m_cRef = 1;  // the test's own reference
    int m_nQueries = 0;
    int m_nSecondChecks = 0;
    bool m_bDerivedOffered = true;
    bool m_bSecondOffered = true;
    // Whether the watched pointer still held its reference when a Release ran.
    const ComPtr<IKitFirst>* m_pWatched = nullptr;
    std::vector<bool> m_releasedWhileHeld;
};

// A non-null start value for out-parameters: a refusal that forgot to write null would leave it in
// place and be caught.
void* const kPoison = reinterpret_cast<void*>(0x1);

}  // namespace

TEST(InterfaceMap, AnswersEachEntryWithItsOwnSubobjectAndOneReference) {
    CKitObject obj;
    struct Case {
        const char* name;
        const IID* iid;
        void* expected;
    } const cases[] = {
        {"IUnknown", &IID_IUnknown, static_cast<IUnknown*>(static_cast<IKitDerived*>(&obj))},
        {"IKitFirst through IKitDerived", &IID_IKitFirst, static_cast<IKitFirst*>(&obj)},
        {"IKitDerived", &IID_IKitDerived, static_cast<IKitDerived*>(&obj)},
        {"IKitSecond (second base)", &IID_IKitSecond, static_cast<IKitSecond*>(&obj)},
        {"tag IID", &IID_KitTag, static_cast<IKitSecond*>(&obj)},
    };
    // If both bases had the same address, an entry that returned the wrong one would still pass
    // the pointer comparisons below.
    ASSERT_NE(static_cast<void*>(static_cast<IKitSecond*>(&obj)), static_cast<void*>(static_cast<IKitFirst*>(&obj)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* pv = kPoison;
        const ULONG cBefore = obj.m_cRef;
        ASSERT_EQ(S_OK, obj.QueryInterface(*c.iid, &pv));
        EXPECT_EQ(c.expected, pv);
        EXPECT_EQ(cBefore + 1, obj.m_cRef);
        static_cast<IUnknown*>(pv)->Release();
    }
    EXPECT_EQ(1u, obj.m_cRef);
}

TEST(InterfaceMap, IdentityIsTheSameFromEveryInterface) {
    CKitObject obj;
    IUnknown* const bases[] = {static_cast<IKitFirst*>(&obj), static_cast<IKitSecond*>(&obj)};
    void* identity = nullptr;
    for (IUnknown* base : bases) {
        void* pv = nullptr;
        ASSERT_EQ(S_OK, base->QueryInterface(IID_IUnknown, &pv));
        // The first base supplies the reference value and the second is compared with it, so the
        // test needs no assumption about which subobject is the identity.
        if (!identity) identity = pv;
        EXPECT_EQ(identity, pv);
        static_cast<IUnknown*>(pv)->Release();
    }
}

TEST(InterfaceMap, RefusalsNullTheOutParameterAndTakeNoReference) {
    CKitObject obj;
    obj.m_bDerivedOffered = false;
    obj.m_bSecondOffered = false;
    // Covers both ways to be refused: IKitDerived and IKitSecond have entries that are switched
    // off above, while the other two identifiers appear nowhere in the map.
    const IID* const refused[] = {&IID_KitUnknownToAll, &IID_IKitDerived, &IID_IKitSecond, &IID_IClassFactory};
    for (const IID* iid : refused) {
        void* pv = kPoison;
        EXPECT_EQ(E_NOINTERFACE, obj.QueryInterface(*iid, &pv));
        EXPECT_EQ(nullptr, pv);
    }
    EXPECT_EQ(1u, obj.m_cRef);
    // An entry switched off does not hide the interfaces that still answer.
    void* pv = nullptr;
    EXPECT_EQ(S_OK, obj.QueryInterface(IID_IKitFirst, &pv));
    static_cast<IUnknown*>(pv)->Release();
}

TEST(InterfaceMap, NullOutParameterIsEPointerForEveryIid) {
    CKitObject obj;
    // The null check has to win over the lookup: the IID without an entry must also give E_POINTER
    // here, not E_NOINTERFACE.
    for (const IID* iid : {&IID_IUnknown, &IID_IKitSecond, &IID_KitUnknownToAll}) EXPECT_EQ(E_POINTER, obj.QueryInterface(*iid, nullptr));
    EXPECT_EQ(1u, obj.m_cRef);
}

TEST(InterfaceMap, ConditionRunsOnlyWhenItsIidIsAsked) {
    CKitObject obj;
    void* pv = nullptr;
    ASSERT_EQ(S_OK, obj.QueryInterface(IID_IKitFirst, &pv));
    static_cast<IUnknown*>(pv)->Release();
    // The tag query returns the same IKitSecond pointer, yet it must not run the condition, which
    // belongs to the IID and not to the pointer. The counter therefore stays 0 here and becomes 1
    // only after IKitSecond itself is asked for.
    ASSERT_EQ(S_OK, obj.QueryInterface(IID_KitTag, &pv));
    static_cast<IUnknown*>(pv)->Release();
    EXPECT_EQ(0, obj.m_nSecondChecks);
    ASSERT_EQ(S_OK, obj.QueryInterface(IID_IKitSecond, &pv));
    static_cast<IUnknown*>(pv)->Release();
    EXPECT_EQ(1, obj.m_nSecondChecks);
}

// The object starts with a count of 1 for the test itself, so each expected value is 1 plus the
// references held at that point. At the end of the block Detach has left one reference without an
// owner; the explicit Release takes the count from 3 to 2, and the destructor of a takes it to 1,
// since b, c and adopted are empty.
TEST(ComPtr, EveryReferenceTakenIsReleasedOnce) {
    CKitObject obj;
    IKitFirst* const p = &obj;
    {
        ComPtr<IKitFirst> a(p);
        EXPECT_EQ(2u, obj.m_cRef);
        ComPtr<IKitFirst> b = a;  // copy: a second reference
        EXPECT_EQ(3u, obj.m_cRef);
        ComPtr<IKitFirst> c = std::move(b);  // move: no new reference
        EXPECT_EQ(3u, obj.m_cRef);
        EXPECT_FALSE(b);
        a = c;  // self-equal assignment keeps the count
        EXPECT_EQ(3u, obj.m_cRef);
        c = nullptr;
        EXPECT_EQ(2u, obj.m_cRef);
        obj.AddRef();
        ComPtr<IKitFirst> adopted = ComPtr<IKitFirst>::Adopt(p);  // takes the reference just made
        EXPECT_EQ(3u, obj.m_cRef);
        IKitFirst* detached = adopted.Detach();
        EXPECT_FALSE(adopted);
        EXPECT_EQ(3u, obj.m_cRef);
        detached->Release();
    }
    EXPECT_EQ(1u, obj.m_cRef);
}

TEST(ComPtr, ResetEmptiesThePointerBeforeTheReleaseRuns) {
    CKitObject obj;
    ComPtr<IKitFirst> a(static_cast<IKitFirst*>(&obj));
    // A plain & would call ComPtr's own operator, which asserts while a reference is held, so the
    // real address has to come from std::addressof.
    obj.m_pWatched = std::addressof(a);
    a.Reset();
    a.Reset();  // empty: no second Release
    ASSERT_EQ(1u, obj.m_releasedWhileHeld.size());
    EXPECT_FALSE(obj.m_releasedWhileHeld[0]);
    EXPECT_EQ(1u, obj.m_cRef);
}

TEST(ComPtr, AsQueryToAndCopyTo) {
    CKitObject obj;
    ComPtr<IKitFirst> first(static_cast<IKitFirst*>(&obj));
    ComPtr<IKitSecond> second;
    ASSERT_EQ(S_OK, first.As(second));
    EXPECT_EQ(2, second->Second());
    EXPECT_EQ(3u, obj.m_cRef);

    // A refused query leaves the target empty, releasing what it held.
    obj.m_bSecondOffered = false;
    // The target still holds the reference from the successful query, so the count must fall from
    // 3 to 2 even though the query fails.
    EXPECT_EQ(E_NOINTERFACE, first.As(second));
    EXPECT_FALSE(second);
    EXPECT_EQ(2u, obj.m_cRef);

    // An empty source or a null pointer asks nothing.
    const int nQueries = obj.m_nQueries;
    ComPtr<IKitFirst> empty;
    ComPtr<IKitDerived> derived;
    EXPECT_EQ(E_NOINTERFACE, empty.As(derived));
    EXPECT_EQ(E_NOINTERFACE, vantor::QueryTo(static_cast<IKitFirst*>(nullptr), derived));
    EXPECT_EQ(nQueries, obj.m_nQueries);
    ASSERT_EQ(S_OK, vantor::QueryTo(static_cast<IKitFirst*>(&obj), derived));
    EXPECT_EQ(3, derived->Derived());
    // Gives back the third reference, so that the count of 3 checked further down can only come
    // from CopyTo.
    derived.Reset();

    // Starts poisoned because copying an empty pointer succeeds and must still overwrite the
    // output with null.
    IKitFirst* out = reinterpret_cast<IKitFirst*>(kPoison);
    EXPECT_EQ(S_OK, empty.CopyTo(&out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(S_OK, first.CopyTo(&out));
    EXPECT_EQ(static_cast<IKitFirst*>(&obj), out);
    EXPECT_EQ(3u, obj.m_cRef);
    out->Release();
    EXPECT_EQ(E_POINTER, first.CopyTo(nullptr));
    first.Reset();
    EXPECT_EQ(1u, obj.m_cRef);
}

TEST(ComPtr, ReleaseAndGetAddressOfGivesBackTheHeldReference) {
    CKitObject obj;
    ComPtr<IKitFirst> p(static_cast<IKitFirst*>(&obj));
    IKitFirst** pp = p.ReleaseAndGetAddressOf();
    EXPECT_EQ(1u, obj.m_cRef);
    EXPECT_EQ(nullptr, *pp);
}

#if GTEST_HAS_DEATH_TEST
TEST(ComPtrDeathTest, AddressOfAHeldPointerAsserts) {
    CKitObject obj;
    ComPtr<IKitFirst> p(static_cast<IKitFirst*>(&obj));
    // The statement runs in a child process, which dies on the assertion, and the text is matched
    // against what it wrote to stderr. The parent's p is untouched and still holds its reference
    // afterwards.
    EXPECT_DEATH((void)&p, "out-parameter while holding a reference");
    ComPtr<IKitFirst> empty;
    EXPECT_NE(nullptr, &empty);  // an empty pointer may be written
    p.Reset();
}
#endif
