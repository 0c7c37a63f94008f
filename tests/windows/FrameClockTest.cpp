// The frame clock through the system's COM: IVantor5 found by its name in the
// registered type library's class record, then a session driven by Advance alone
// (a transition, inertia, a timer client) in which no thread timer ever fires.
#include <string>

#include "WinTestSupport.h"
#include "support/FakeHost.h"

using namespace wintest;

namespace {

// Runs camera motion on time handed to Advance, while a fake host records the calls it gets and a
// timer sink counts its ticks. The test first finds the interface's IID in the registered type
// library, then queries the object with it. Host and sink are declared outside the block that
// holds the COM pointers, so they outlive them and can be checked for leftover references. The
// clock mode is set before the sink registers and returns to the pump near the end, to show that
// the sink is still served.
class CCountingSink final : public INavTimerSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_INavTimerSink)) {
            *ppv = static_cast<INavTimerSink*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_cRef); }
    // Never deletes: the sink is a local of the test, and the initial count of 1 stands for the
    // test itself.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_cRef); }
    HRESULT STDMETHODCALLTYPE NavTimer(float fFramerate) override {
        ++m_nTicks;
        m_fLastRate = fFramerate;
        return S_OK;
    }
    LONG m_cRef = 1;
    int m_nTicks = 0;
    float m_fLastRate = 0.0f;
};

class FrameClock : public RegisteredSuite {};

// The IID of the class record's interface named strName.
bool InterfaceOfClass(const std::string& strName, IID* pIid) {
    ComPtr<ITypeLib> pLib;
    ComPtr<ITypeInfo> pClass;
    // Reads version 1.0 from the registry's entry, so this fails unless the type library is
    // registered.
    if (FAILED(LoadRegTypeLib(LIBID_VANTORLib, 1, 0, LOCALE_NEUTRAL, &pLib)) || FAILED(pLib->GetTypeInfoOfGuid(CLSID_Vantor, &pClass)))
        return false;
    TYPEATTR* pAttr = nullptr;
    if (FAILED(pClass->GetTypeAttr(&pAttr))) return false;
    // Copied out first, because the attributes may not be used after ReleaseTypeAttr.
    const WORD nImpl = pAttr->cImplTypes;
    pClass->ReleaseTypeAttr(pAttr);
    for (UINT i = 0; i < nImpl; ++i) {
        HREFTYPE hRef = 0;
        ComPtr<ITypeInfo> pItf;
        if (FAILED(pClass->GetRefTypeOfImplType(i, &hRef)) || FAILED(pClass->GetRefTypeInfo(hRef, &pItf))) return false;
        // The result is ignored because a failure leaves bstr null, which counts as no match
        // below.
        BSTR bstr = nullptr;
        (void)pItf->GetDocumentation(MEMBERID_NIL, &bstr, nullptr, nullptr, nullptr);
        // Widens the name character by character, which is enough for plain ASCII names.
        const bool bMatch = bstr && std::wstring(bstr) == std::wstring(strName.begin(), strName.end());
        // Runs before either way out of this pass; a null string is allowed.
        SysFreeString(bstr);
        if (!bMatch) continue;
        TYPEATTR* pItfAttr = nullptr;
        if (FAILED(pItf->GetTypeAttr(&pItfAttr))) return false;
        *pIid = pItfAttr->guid;
        pItf->ReleaseTypeAttr(pItfAttr);
        return true;
    }
    // No interface had that name, and *pIid is left as it was.
    return false;
}

// Looks for a timer message of this thread without removing it, so the check does not disturb
// later pumping.
bool TimerMessageWaiting() {
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE;
}

TEST_F(FrameClock, ASessionDrivenByAdvanceAloneThroughTheTypeLibrarysInterface) {
    IID iid = {};
    ASSERT_TRUE(InterfaceOfClass("IVantor5", &iid));
    EXPECT_TRUE(IsEqualIID(IID_IVantor5, iid));
    fake::FakeHost host;
    CCountingSink sink;
    {
        ComPtr<IUnknown> unk = CreateByClsid<IUnknown>();
        ASSERT_TRUE(unk);
        IVantor5* pRaw = nullptr;
        ASSERT_EQ(S_OK, unk->QueryInterface(iid, reinterpret_cast<void**>(&pRaw)));
        // The IID is known only at run time, so the query uses a raw pointer and Adopt wraps the
        // result.
        ComPtr<IVantor5> v5 = ComPtr<IVantor5>::Adopt(pRaw);
        ComPtr<IVantor2> v;
        ComPtr<IVantor4> v4;
        ComPtr<INavUtils> utils;
        ASSERT_EQ(S_OK, unk.As(v));
        ASSERT_EQ(S_OK, unk.As(v4));
        ASSERT_EQ(S_OK, unk.As(utils));
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        ASSERT_EQ(S_OK, v5->SetClockMode(1));
        ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
        int nAdvances = 0;
        // Advance must be called through this lambda: its count is compared with the sink's ticks.
        auto advance = [&](double d) {
            ++nAdvances;
            return v5->Advance(d);
        };

        // A transition: the call returns at once, the frames move it to its end.
        ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
        host.pose.eye[0] = 1.0f;
        ASSERT_EQ(S_OK, v->InterpolateCameraSetup());
        // The start is taken with the eye at 1 and the end with it at 2. InterpolateCamera then
        // puts the eye back at 1.
        host.pose.eye[0] = 2.0f;
        ASSERT_EQ(S_OK, v->InterpolateCamera());
        EXPECT_EQ(1.0f, host.pose.eye[0]);
        ASSERT_EQ(S_OK, advance(0.25));
        // A step of 0.25 covers half the way from 1 to 2.
        EXPECT_NEAR(1.5f, host.pose.eye[0], 1e-5);
        LONG bAnimating = 0;
        ASSERT_EQ(S_OK, v5->IsAnimating(&bAnimating));
        EXPECT_EQ(1, bAnimating);
        // The total of 0.55 runs past the end, and the eye must stop at exactly 2, so no tolerance
        // is given.
        ASSERT_EQ(S_OK, advance(0.3));
        EXPECT_EQ(2.0f, host.pose.eye[0]);
        ASSERT_EQ(S_OK, v5->IsAnimating(&bAnimating));
        EXPECT_EQ(0, bAnimating);
        for (const fake::Call& c : host.Calls("Redraw")) EXPECT_EQ(0, static_cast<LONG>(c.args[0]) & HOST_REDRAW_IMMEDIATE);

        // Inertia of a pan drag goes on by the frames' time.
        ASSERT_EQ(S_OK, v4->SetInertiaEnabled(1));
        ASSERT_EQ(S_OK, v4->BeginGesture());
        for (int i = 0; i < 6; ++i) {
            // Time moves before each pan, so every pan of the drag falls in a frame of its own.
            ASSERT_EQ(S_OK, advance(1.0 / 60));
            ASSERT_EQ(S_OK, v->Pan(0.01f, 0.0f));
        }
        ASSERT_EQ(S_OK, v4->EndGesture());
        // Counted after the gesture ends, so the drag's own translations are left out.
        const size_t nTranslates = host.Count("Translate");
        int n = 0;
        // Setting bAnimating to 1 gets the loop started. The cap of 600 frames, ten seconds at
        // 1/60, stops a motion that never settles.
        for (bAnimating = 1; n < 600 && bAnimating; ++n) {
            ASSERT_EQ(S_OK, advance(1.0 / 60));
            ASSERT_EQ(S_OK, v5->IsAnimating(&bAnimating));
        }
        EXPECT_LT(n, 600);
        EXPECT_GT(host.Count("Translate"), nTranslates + 5);

        // The client had a call per frame with the frames' rate; no timer ever fired.
        EXPECT_EQ(nAdvances, sink.m_nTicks);
        // The last step was 1/60 of a second, which makes a rate of 60.
        EXPECT_NEAR(60.0f, sink.m_fLastRate, 1e-3);
        // Gives a wrongly set thread timer real time to come due before the queue is checked.
        Sleep(100);
        EXPECT_FALSE(TimerMessageWaiting());
        // The pump clock sets its thread timer again for the client.
        ASSERT_EQ(S_OK, v5->SetClockMode(0));
        // Advance is no longer called, so ticks beyond nAdvances can only come from the pump.
        EXPECT_TRUE(PumpUntil([&] { return sink.m_nTicks > nAdvances; }, 5000));
        ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    }
    // The block has released its COM pointers, so a reference left here would be a leak by the
    // object.
    EXPECT_EQ(0, host.LiveReferences());
    EXPECT_EQ(1, sink.m_cRef);
}

}  // namespace
