// Frame listener: per-frame sampling of the host's frame time, the running mean
// the timer service turns into a rate, and the redraw and motion-start commands.
#include "object/HostWindowOverlay.h"
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::FrameBegin(DWORD, DWORD) { return S_OK; }

// Called by the host after each rendered frame; answers E_FAIL in every case.
HRESULT STDMETHODCALLTYPE CVantor::FrameEnd(DWORD, DWORD) {
    // In the frame clock the frames are sampled by Advance.
    if (m_pHostViewport && !m_clock.FrameDriven()) {
        // A host that fails and writes nothing leaves the time and the setting as they were.
        double dTime1 = 0.0;
        double dTime2 = m_frames.FrameTime();
        BOOL bNoSample = FALSE;
        (void)m_pHostViewport->GetFrameTimes(&dTime1, &dTime2, &bNoSample);
        float fRender = m_frames.RenderSetting();
        (void)m_pHostViewport->GetRenderSetting(&fRender);
        m_frames.OnFrame(dTime2, fRender, bNoSample);
    }
    // The frame has painted over the rubber band: draw it again.
    if (m_rubberBand.Shown()) {
        CHostWindowOverlay overlay;
        m_rubberBand.Redraw(overlay);
    }
    return E_FAIL;
}

void CVantor::StartFrameListening() {
    (void)RegisterFrameListener();
    m_timer.bListening = true;
}

void CVantor::StopFrameListening() {
    if (!m_timer.bListening) return;
    (void)UnregisterFrameListener();
    m_timer.bListening = false;
}

HRESULT CVantor::RegisterFrameListener() {
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostListenerList> pList;
    VANTOR_RETURN_IF_FAILED(m_pHostView.As(pList));
    ComPtr<IHostFrameListener> pListener;
    VANTOR_RETURN_IF_FAILED(QueryTo(this, pListener));
    return pList->AddListener(pListener.Get());
}

HRESULT CVantor::UnregisterFrameListener() {
    if (!m_timer.bListening || !m_pHostView) return S_OK;
    ComPtr<IHostListenerList> pList;
    ComPtr<IHostFrameListener> pListener;
    if (SUCCEEDED(m_pHostView.As(pList)) && SUCCEEDED(QueryTo(this, pListener))) (void)pList->RemoveListener(pListener.Get());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::Draw(LONG bFinal, LONG bImmediate, LONG bNotifyDMSinks) {
    VANTOR_RECORD(kRec_IVantor_Draw, bFinal, bImmediate, bNotifyDMSinks);
    if (!m_pHostView) return E_FAIL;
    LONG lFlags = bFinal ? 0 : static_cast<LONG>(HOST_REDRAW_INTERIM);
    if (bImmediate) lFlags |= HOST_REDRAW_IMMEDIATE;
    if (m_pHostViewport) (void)m_pHostViewport->SetNotifyDMSinks(bNotifyDMSinks);
    (void)m_pHostView->Redraw(lFlags);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::MotionStarting() {
    VANTOR_RECORD(kRec_IVantor_MotionStarting);
    StopGestureMotion();
    m_zoom.MotionStarting();
    return S_OK;
}
