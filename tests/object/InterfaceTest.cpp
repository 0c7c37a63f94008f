// Interface map, COM identity, aggregation and reference counting.
#include <gtest/gtest.h>

#include <atomic>

#include "support/TestUtil.h"

namespace {

// Checks which interfaces the component answers, that they behave as one COM object, and how
// references are counted alone and inside an outer object. The two tables drive the first tests:
// rows of the answered table go through a raw query helper that hands back an owned reference, and
// rows of the refused table must give a null pointer. The aggregation tests put an outer object on
// the stack, have the class factory build the component inside it, and watch the outer count rise
// and fall as interfaces are taken and released. The outer object has to outlive the pointers
// taken through it.
struct Itf {
    const char* name;
    const IID* iid;
};
// The identity test pairs each row with each row, so these ten entries give 100 ordered pairs; a
// new row extends both tests that loop over the table.
const Itf kAnswered[] = {{"IUnknown", &IID_IUnknown},         {"IVantor", &IID_IVantor},         {"IVantor2", &IID_IVantor2},
                         {"IVantor3", &IID_IVantor3},         {"IVantor4", &IID_IVantor4},       {"INavUtils", &IID_INavUtils},
                         {"IVantor5", &IID_IVantor5},         {"INavTerrain", &IID_INavTerrain},
                         {"INavCollision", &IID_INavCollision}, {"IHostFrameListener", &IID_IHostFrameListener}};
// Besides interfaces that clients or the host implement, the table holds IClassFactory, which
// belongs to the factory and not to the object it creates.
const Itf kRefused[] = {{"IClientRenderSink", &IID_IClientRenderSink}, {"INavTimerSink", &IID_INavTimerSink},
                        {"IClassFactory", &IID_IClassFactory},         {"IHostView", &IID_IHostView},
                        {"IHostCamera", &IID_IHostCamera}};

// Returns a reference that the caller owns, which is why callers wrap the result with Adopt rather
// than adding another. The output starts as a non-null dummy, so a failing query that leaves it
// untouched is caught. Viewing the result as IUnknown works for any interface, since each COM
// interface begins with the three IUnknown methods.
IUnknown* QueryRaw(IUnknown* p, REFIID iid) {
    void* pv = reinterpret_cast<void*>(0x1);
    HRESULT hr = p->QueryInterface(iid, &pv);
    if (FAILED(hr)) {
        EXPECT_EQ(nullptr, pv);
        return nullptr;
    }
    return static_cast<IUnknown*>(pv);
}

}  // namespace

TEST(Interfaces, AnswersEachListedInterfaceWithItsBase) {
    auto v = vt::CreateVantor<IUnknown>();
    ComPtr<IVantor2> v2;
    ASSERT_EQ(S_OK, v.As(v2));
    for (const Itf& itf : kAnswered) {
        SCOPED_TRACE(itf.name);
        ComPtr<IUnknown> p = ComPtr<IUnknown>::Adopt(QueryRaw(v.Get(), *itf.iid));
        ASSERT_TRUE(p);
    }
    // IUnknown and IVantor both give the IVantor2 pointer.
    ComPtr<IUnknown> unk = ComPtr<IUnknown>::Adopt(QueryRaw(v2.Get(), IID_IUnknown));
    ComPtr<IUnknown> ivantor = ComPtr<IUnknown>::Adopt(QueryRaw(v2.Get(), IID_IVantor));
    // Both sides are reduced to void pointers so that addresses are compared, without a further
    // base conversion adjusting either of them.
    EXPECT_EQ(static_cast<void*>(static_cast<IVantor*>(v2.Get())), static_cast<void*>(unk.Get()));
    EXPECT_EQ(static_cast<void*>(static_cast<IVantor*>(v2.Get())), static_cast<void*>(ivantor.Get()));
}

TEST(Interfaces, RefusesOthersWithNullPointer) {
    auto v = vt::CreateVantor<IUnknown>();
    for (const Itf& itf : kRefused) {
        SCOPED_TRACE(itf.name);
        void* pv = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(E_NOINTERFACE, v->QueryInterface(*itf.iid, &pv));
        EXPECT_EQ(nullptr, pv);
    }
    // With no place to store a result the call must report E_POINTER, even for an interface the
    // object does have.
    EXPECT_EQ(E_POINTER, v->QueryInterface(IID_IVantor2, nullptr));
}

TEST(Interfaces, IdentityIsReflexiveSymmetricTransitive) {
    auto v = vt::CreateVantor<IUnknown>();
    // COM identity rests on the IUnknown pointer alone; other interfaces may have different
    // addresses, so only this one is compared.
    ComPtr<IUnknown> identity = ComPtr<IUnknown>::Adopt(QueryRaw(v.Get(), IID_IUnknown));
    for (const Itf& a : kAnswered) {
        ComPtr<IUnknown> pa = ComPtr<IUnknown>::Adopt(QueryRaw(v.Get(), *a.iid));
        ASSERT_TRUE(pa);
        // Asking any interface for IUnknown gives the same pointer.
        ComPtr<IUnknown> ua = ComPtr<IUnknown>::Adopt(QueryRaw(pa.Get(), IID_IUnknown));
        EXPECT_EQ(identity.Get(), ua.Get()) << a.name;
        // Reflexive: an interface answers itself.
        ComPtr<IUnknown> self = ComPtr<IUnknown>::Adopt(QueryRaw(pa.Get(), *a.iid));
        EXPECT_TRUE(self) << a.name;
        for (const Itf& b : kAnswered) {
            // Symmetric and transitive: from a to b and back, and from b to every c.
            ComPtr<IUnknown> pb = ComPtr<IUnknown>::Adopt(QueryRaw(pa.Get(), *b.iid));
            ASSERT_TRUE(pb) << a.name << " -> " << b.name;
            ComPtr<IUnknown> back = ComPtr<IUnknown>::Adopt(QueryRaw(pb.Get(), *a.iid));
            EXPECT_TRUE(back) << b.name << " -> " << a.name;
        }
    }
}

TEST(Interfaces, ReferenceCountFollowsAddRefAndRelease) {
    auto v = vt::CreateVantor<IUnknown>();
    // AddRef returning 2 shows that creation left exactly one reference, the one v holds; the
    // Release must restore it before v lets go.
    EXPECT_EQ(2u, v->AddRef());
    EXPECT_EQ(1u, v->Release());
}

namespace {

// An outer object that aggregates Vantor: it exposes Vantor's interfaces by
// delegation and counts its own references.
class Outer final : public IUnknown {
public:
    // Passes this object as the controlling unknown and asks for IUnknown, so m_pInner receives
    // the inner object's own unknown, which does not delegate back here.
    HRESULT Init() {
        ComPtr<IClassFactory> factory;
        HRESULT hr = DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        if (FAILED(hr)) return hr;
        return factory->CreateInstance(this, IID_IUnknown, reinterpret_cast<void**>(&m_pInner));
    }
    // The inner unknown is a raw owned pointer, and stays null when Init failed or was not called.
    ~Outer() {
        if (m_pInner) m_pInner->Release();
    }
    // Answers IUnknown itself to keep one identity for the whole aggregate and forwards the rest
    // to the inner unknown. Forwarding needs a successful Init first.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return m_pInner->QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_cRef; }  // lives on the test's stack

    // Starts at one for the test's own hold, so a balanced test ends at one again.
    std::atomic<ULONG> m_cRef{1};
    IUnknown* m_pInner = nullptr;
};

}  // namespace

TEST(Aggregation, OuterSeesItsOwnCountAndIdentity) {
    Outer outer;
    ASSERT_EQ(S_OK, outer.Init());
    ASSERT_NE(nullptr, outer.m_pInner);
    EXPECT_NE(static_cast<IUnknown*>(&outer), outer.m_pInner);

    ComPtr<IVantor2> v;
    ASSERT_EQ(S_OK, outer.QueryInterface(IID_IVantor2, reinterpret_cast<void**>(&v)));
    EXPECT_EQ(2u, outer.m_cRef.load());  // the delegated AddRef reached the outer object
    v->AddRef();
    EXPECT_EQ(3u, outer.m_cRef.load());
    v->Release();
    EXPECT_EQ(2u, outer.m_cRef.load());

    // Any delegating interface gives the outer identity.
    ComPtr<IUnknown> unk;
    ASSERT_EQ(S_OK, v->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)));
    EXPECT_EQ(static_cast<IUnknown*>(&outer), unk.Get());
    unk.Reset();

    // The inner unknown answers by the table, and IUnknown is the inner unknown itself.
    ComPtr<INavUtils> utils;
    EXPECT_EQ(S_OK, outer.m_pInner->QueryInterface(IID_INavUtils, reinterpret_cast<void**>(&utils)));
    void* pv = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(E_NOINTERFACE, outer.m_pInner->QueryInterface(IID_IClientRenderSink, &pv));
    EXPECT_EQ(nullptr, pv);
    IUnknown* innerUnk = nullptr;
    ASSERT_EQ(S_OK, outer.m_pInner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&innerUnk)));
    EXPECT_EQ(outer.m_pInner, innerUnk);
    // This reference belongs to the inner object's own count, so it is given back by hand and
    // leaves the outer count unchanged.
    innerUnk->Release();
    utils.Reset();
    v.Reset();
    EXPECT_EQ(1u, outer.m_cRef.load());
}

TEST(Aggregation, CreateInstanceWithOuterNeedsIUnknown) {
    Outer outer;
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    // An outer object may ask only for IUnknown at creation, because it needs the inner unknown
    // that does not delegate; even valid interfaces are therefore refused here.
    for (const IID* iid : {&IID_IVantor2, &IID_IVantor, &IID_INavUtils}) {
        void* pv = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(&outer, *iid, &pv));
        EXPECT_EQ(nullptr, pv);
    }
    // A refused creation must not keep a reference to the outer object.
    EXPECT_EQ(1u, outer.m_cRef.load());
}
