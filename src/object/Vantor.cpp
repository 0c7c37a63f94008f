// CVantor: construction, identity, reference counting and final release.
#include "object/Vantor.h"

#include <new>

#include "server/Module.h"
#include "vantor/InterfaceMap.h"

CVantor::CVantor(IUnknown* pUnkOuter) noexcept : m_inner(this), m_pUnkOuter(pUnkOuter ? pUnkOuter : &m_inner) {
    VantorModuleLock();
}

CVantor::~CVantor() { VantorModuleUnlock(); }

HRESULT CVantor::FinalConstruct() noexcept {
    std::lock_guard<std::mutex> lock(g_mxVantorInstances);
    // Without its entry the object's timer ticks would find no owner: its timer
    // clients would silently never be called.
    return g_aVantorInstances.Add(this);
}

void CVantor::FinalRelease() noexcept {
    // The id is cleared and the object leaves the list under the lock before the
    // timer dies: timer ids are reused, and another thread's tick must not find
    // this object under a recycled id.
    UINT_PTR uTimerId;
    {
        std::lock_guard<std::mutex> lock(g_mxVantorInstances);
        uTimerId = m_timer.Timer().Detach();
        g_aVantorInstances.Remove(this);
    }
    if (uTimerId != 0) KillTimer(nullptr, uTimerId);
    // The object is out of the list, so the indicator's timer can be killed unlocked.
    const UINT_PTR uPivotTimerId = m_pivot.Timer().Detach();
    if (uPivotTimerId != 0) KillTimer(nullptr, uPivotTimerId);
    // A frame-clock transition still running leaves the camera at its end pose.
    EndTransition();
    StopRecordingAtRelease();
    DeleteCrosshair();
    DeletePivotIndicator();
    m_frames.Free();
    m_pHostViewport.Reset();
    m_pHostView.Reset();
    m_pHostCamera.Reset();
    m_transition.ForgetStart();
    m_gestureHistory.ForgetStart();
}

HRESULT CVantor::InternalQueryInterface(REFIID riid, void** ppv) noexcept {
    // Aggregated, the identity is the inner unknown (the outer object answers for
    // its own IUnknown); alone, it is the IVantor2 base.
    IUnknown* pIdentity = m_pUnkOuter == &m_inner ? static_cast<IUnknown*>(static_cast<IVantor2*>(this)) : &m_inner;
    return vantor::InterfaceMap(riid, ppv)
        .Identity(pIdentity)
        .Entry<IVantor>(static_cast<IVantor2*>(this))
        .Entry(static_cast<IVantor2*>(this))
        .Entry(static_cast<IVantor3*>(this))
        .Entry(static_cast<IVantor4*>(this))
        .Entry(static_cast<IVantor5*>(this))
        .Entry(static_cast<INavUtils*>(this))
        .Entry(static_cast<INavTerrain*>(this))
        .Entry(static_cast<INavCollision*>(this))
        .Entry(static_cast<IHostFrameListener*>(this))
        .Answer();
}

ULONG CVantor::InternalAddRef() noexcept { return ++m_cRef; }

ULONG CVantor::InternalRelease() noexcept {
    ULONG c = --m_cRef;
    if (c == 0) {
        // Guard against re-entry: calls made during final release may AddRef/Release.
        m_cRef = 1;
        FinalRelease();
        delete this;
    }
    return c;
}

HRESULT STDMETHODCALLTYPE CVantor::QueryInterface(REFIID riid, void** ppv) {
    return m_pUnkOuter->QueryInterface(riid, ppv);
}
ULONG STDMETHODCALLTYPE CVantor::AddRef() { return m_pUnkOuter->AddRef(); }
ULONG STDMETHODCALLTYPE CVantor::Release() { return m_pUnkOuter->Release(); }

HRESULT STDMETHODCALLTYPE CVantor::CInnerUnknown::QueryInterface(REFIID riid, void** ppv) {
    return Owner()->InternalQueryInterface(riid, ppv);
}
ULONG STDMETHODCALLTYPE CVantor::CInnerUnknown::AddRef() { return Owner()->InternalAddRef(); }
ULONG STDMETHODCALLTYPE CVantor::CInnerUnknown::Release() { return Owner()->InternalRelease(); }

// ---- host binding -------------------------------------------------------------

// What any binding forgets: the timed motion and the open drag, the turntable's
// latched axis, the dolly's lengths, the last zoom hit and the home view.
void CVantor::OnBindingChanged() {
    if (m_gesture.Unbind()) StopMotionTimerIfIdle();
    m_turntable.ForgetLatchedAxis();
    m_zoom.ForgetDollyLengths();
    m_pan.ForgetLastZoomHit();
    // A view of another host's camera cannot be restored on this one.
    m_home.Reset();
}

HRESULT STDMETHODCALLTYPE CVantor::SetView3DObjectInterface(IUnknown* pIView3DObjects) {
    VANTOR_RECORD(kRec_IVantor_SetView3DObjectInterface, RecView{pIView3DObjects});
    if (!pIView3DObjects) return E_INVALIDARG;
    OnBindingChanged();
    // The frame listener follows the binding: the old view's list would otherwise
    // keep this object alive and the later removal would go to the wrong view.
    const bool bListening = m_timer.Listening();
    StopFrameListening();
    // A second binding gives back the first binding's references before replacing them.
    m_pHostView.Reset();
    HRESULT hr = QueryTo(pIView3DObjects, m_pHostView);
    if (SUCCEEDED(hr)) {
        m_pHostViewport.Reset();
        hr = m_pHostView.As(m_pHostViewport);
    }
    if (SUCCEEDED(hr)) hr = m_pHostView->GetCamera(m_pHostCamera.ReleaseAndGetAddressOf());
    if (bListening) StartFrameListening();
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::GetView3DObjectInterface(IUnknown** ppIView3DObjects) {
    if (!ppIView3DObjects) return E_INVALIDARG;
    IHostView* p = nullptr;
    (void)m_pHostView.CopyTo(&p);
    *ppIView3DObjects = p;
    return S_OK;
}
