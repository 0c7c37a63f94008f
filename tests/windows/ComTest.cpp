// The object through the system's COM: creation by CLSID and by ProgID, the
// interface map, aggregation, the class factory, and unloading.
#include "WinTestSupport.h"

using namespace wintest;

namespace {

// Checks the Vantor class through the system's COM calls: an object is made with CoCreateInstance
// or the class factory, then questioned by QueryInterface, and the tests compare return codes,
// pointers and reference counts. COuter plays the aggregating object, and its own count shows
// where references land. Where a refusal has to clear an out pointer, that pointer starts at a
// nonzero value. The last test expects the DLL to be unloadable when it starts, so earlier tests
// must give back the objects and server locks they take.
class Com : public RegisteredSuite {};

TEST_F(Com, CreatesByClsidAndByProgId) {
    const struct {
        const char* name;
        const wchar_t* progId;
    } progIds[] = {{"version-independent", L"Vantor.Vantor"}, {"versioned", L"Vantor.Vantor.1"}};
    for (const auto& c : progIds) {
        SCOPED_TRACE(c.name);
        CLSID clsid = GUID_NULL;
        ASSERT_EQ(S_OK, CLSIDFromProgID(c.progId, &clsid));
        EXPECT_TRUE(IsEqualCLSID(CLSID_Vantor, clsid));
        ComPtr<IVantor2> v;
        ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVantor2, reinterpret_cast<void**>(&v)));
        // Neither 0 nor 1, so a call that returns S_OK without writing the value still fails the
        // check.
        LONG bEnabled = -1;
        EXPECT_EQ(S_OK, v->GetNavYawEnabled(&bEnabled));
        EXPECT_EQ(1, bEnabled);
    }
    ComPtr<IVantor3> v3 = CreateByClsid<IVantor3>();
    EXPECT_TRUE(v3);
    // The gestures' interface works through the system's COM: a setting round trip,
    // a refusal before any host call, and a motion without a bound view.
    ComPtr<IVantor4> v4 = CreateByClsid<IVantor4>();
    ASSERT_TRUE(v4);
    INT iStyle = -1;
    EXPECT_EQ(S_OK, v4->SetOrbitStyle(1));
    EXPECT_EQ(S_OK, v4->GetOrbitStyle(&iStyle));
    EXPECT_EQ(1, iStyle);
    EXPECT_EQ(E_INVALIDARG, v4->Dolly(0.0f));
    EXPECT_EQ(E_FAIL, v4->Dolly(1.25f));
}

TEST_F(Com, InterfaceMapAndIdentity) {
    ComPtr<IUnknown> unk = CreateByClsid<IUnknown>();
    ASSERT_TRUE(unk);
    const struct {
        const char* name;
        const IID* iid;
        bool answered;
    } cases[] = {
        {"IUnknown", &IID_IUnknown, true},
        {"IVantor", &IID_IVantor, true},
        {"IVantor2", &IID_IVantor2, true},
        {"IVantor3", &IID_IVantor3, true},
        {"IVantor4", &IID_IVantor4, true},
        {"IVantor5", &IID_IVantor5, true},
        {"INavUtils", &IID_INavUtils, true},
        {"INavTerrain", &IID_INavTerrain, true},
        {"INavCollision", &IID_INavCollision, true},
        {"IHostFrameListener", &IID_IHostFrameListener, true},
        {"IClientRenderSink", &IID_IClientRenderSink, false},
        {"INavTimerSink", &IID_INavTimerSink, false},
        {"IDispatch", &IID_IDispatch, false},
        {"IClassFactory", &IID_IClassFactory, false},
        {"IMarshal", &IID_IMarshal, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.answered) {
            // A nonnull start value: the null seen below can then come only from QueryInterface
            // itself.
            void* pv = reinterpret_cast<void*>(0x1);
            EXPECT_EQ(E_NOINTERFACE, unk->QueryInterface(*c.iid, &pv));
            EXPECT_EQ(nullptr, pv);
            continue;
        }
        ComPtr<IUnknown> itf;
        ASSERT_EQ(S_OK, unk->QueryInterface(*c.iid, reinterpret_cast<void**>(&itf)));
        ComPtr<IUnknown> identity;
        // COM compares objects by their IUnknown pointer. Other interface pointers of one object
        // may differ, so each is first asked for IUnknown.
        ASSERT_EQ(S_OK, itf->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
        EXPECT_EQ(unk.Get(), identity.Get());
    }
    // IVantor is answered with the IVantor2 pointer.
    ComPtr<IVantor> v1;
    ComPtr<IVantor2> v2;
    ASSERT_EQ(S_OK, unk->QueryInterface(IID_IVantor, reinterpret_cast<void**>(&v1)));
    ASSERT_EQ(S_OK, unk->QueryInterface(IID_IVantor2, reinterpret_cast<void**>(&v2)));
    // The cast converts to the base interface first, so the comparison is between two addresses of
    // the same type.
    EXPECT_EQ(static_cast<IVantor*>(v2.Get()), v1.Get());
}

// An outer object that aggregates a Vantor object and counts its own references.
class COuter final : public IUnknown {
public:
    // Answers IUnknown and IPersist itself and passes other requests to the inner object. Before
    // the inner object exists, m_pInner is null and those requests end in E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPersist)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        // No AddRef here: the inner object's answer already counts on this object, as the step
        // from 1 to 2 in the aggregation test shows.
        if (m_pInner) return m_pInner->QueryInterface(riid, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_cRef); }
    // Reaching zero deletes nothing, since the object is not on the heap. The count exists to be
    // read by the tests.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_cRef); }

    LONG m_cRef = 1;  // lives on the test's stack
    // The inner object's own IUnknown, held as a raw pointer with one reference. No destructor
    // releases it, so the test has to.
    IUnknown* m_pInner = nullptr;
};

TEST_F(Com, AggregationDelegatesToTheOuterObject) {
    COuter outer;
    void* pv = reinterpret_cast<void*>(0x1);
    // COM lets an aggregated object be created only by asking for IUnknown, because the outer
    // object needs the inner one's own unknown. Asking for IVantor2 together with an outer object
    // is therefore refused.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(CLSID_Vantor, &outer, CLSCTX_INPROC_SERVER, IID_IVantor2, &pv));
    EXPECT_EQ(nullptr, pv);

    // The result goes straight into m_pInner, and from then on COuter forwards requests to it.
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Vantor, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&outer.m_pInner)));
    ASSERT_NE(nullptr, outer.m_pInner);
    // Creation leaves no counted reference on the outer object. One would form a cycle, with each
    // object keeping the other alive.
    EXPECT_EQ(1, outer.m_cRef);
    {
        // The smart pointers live in this inner block, so their references are gone before the
        // count is checked again.
        ComPtr<IVantor2> v;
        ASSERT_EQ(S_OK, outer.QueryInterface(IID_IVantor2, reinterpret_cast<void**>(&v)));
        EXPECT_EQ(2, outer.m_cRef);  // the interface's reference is the outer object's
        ComPtr<IUnknown> identity;
        // The request travels from v to the outer object, which returns itself: the count goes
        // from 2 to 3.
        ASSERT_EQ(S_OK, v->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
        EXPECT_EQ(static_cast<IUnknown*>(&outer), identity.Get());
        ComPtr<IUnknown> persist;  // answered by the outer object only
        EXPECT_EQ(S_OK, v->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)));
        EXPECT_EQ(4, outer.m_cRef);
        ComPtr<INavUtils> utils;
        // This request goes from v to the outer object and back into the inner one, yet the new
        // reference again lands on the outer count, 4 to 5.
        EXPECT_EQ(S_OK, v->QueryInterface(IID_INavUtils, reinterpret_cast<void**>(&utils)));
        EXPECT_EQ(5, outer.m_cRef);
    }
    // Four pointers were released at the end of the block: 5 - 4 = 1.
    EXPECT_EQ(1, outer.m_cRef);
    // The inner unknown answers by the object's own table.
    void* pvSink = reinterpret_cast<void*>(0x1);
    // The same IID succeeded through v, which asks the outer object. The inner unknown must not
    // delegate, or the outer object could never reach the inner one's own interfaces.
    EXPECT_EQ(E_NOINTERFACE, outer.m_pInner->QueryInterface(IID_IPersist, &pvSink));
    EXPECT_EQ(nullptr, pvSink);
    // Zero means that this was the last reference, so none of the interfaces handed out above was
    // counted on the inner unknown.
    EXPECT_EQ(0u, outer.m_pInner->Release());
    // Keeps COuter from forwarding a later request to the released object.
    outer.m_pInner = nullptr;
}

TEST_F(Com, ClassFactory) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_Vantor, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)));
    COuter outer;
    void* pv = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(&outer, IID_IVantor3, &pv));
    EXPECT_EQ(nullptr, pv);
    pv = reinterpret_cast<void*>(0x1);
    // The factory itself has IClassFactory, but the object it creates does not, so the creation
    // fails and clears the pointer.
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IClassFactory, &pv));
    EXPECT_EQ(nullptr, pv);
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_IVantor2, nullptr));
    ComPtr<INavTerrain> terrain;
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_INavTerrain, reinterpret_cast<void**>(&terrain)));
    EXPECT_TRUE(terrain);
    // The two calls must balance: a lock left over would keep the DLL loaded and break the
    // unloading test.
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    // The class factory is the same object at every request.
    ComPtr<IClassFactory> again;
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_Vantor, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&again)));
    // The first pointer is still held here, so equal addresses cannot come from freed memory being
    // used again.
    EXPECT_EQ(factory.Get(), again.Get());
}

TEST_F(Com, CoFreeUnusedLibrariesUnloadsTheDllOnceNothingHoldsIt) {
    CoFreeUnusedLibraries();  // whatever earlier tests left loaded
    // GetModuleHandleW adds no reference to the module, so looking for the DLL does not keep it
    // loaded.
    EXPECT_EQ(nullptr, GetModuleHandleW(L"Vantor.dll"));

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_Vantor, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)));
    // Three holders are set up, the factory pointer, an object and a server lock, and then dropped
    // one at a time. CoFreeUnusedLibraries unloads the DLL only when the DLL reports that it can
    // go.
    ComPtr<IVantor2> v;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IVantor2, reinterpret_cast<void**>(&v)));
    ASSERT_EQ(S_OK, factory->LockServer(TRUE));
    factory = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_NE(nullptr, GetModuleHandleW(L"Vantor.dll"));  // an object and a lock

    v = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_NE(nullptr, GetModuleHandleW(L"Vantor.dll"));  // the lock

    // The lock can be undone only through a class factory, so one is fetched again, and its
    // pointer becomes the next holder to test.
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_Vantor, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)));
    ASSERT_EQ(S_OK, factory->LockServer(FALSE));
    CoFreeUnusedLibraries();
    EXPECT_NE(nullptr, GetModuleHandleW(L"Vantor.dll"));  // a reference to the class factory

    factory = nullptr;
    CoFreeUnusedLibraries();
    // With object, lock and factory reference gone, the same call that kept the DLL three times
    // now unloads it.
    EXPECT_EQ(nullptr, GetModuleHandleW(L"Vantor.dll"));
}

}  // namespace
