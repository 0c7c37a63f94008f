// Frame listener: per-frame sampling of the host's frame time, the running mean
// the timer service turns into a rate, and the redraw and motion-start commands.
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "object/Vantor.h"

namespace {
// Reported frame times below this (seconds) are not trusted.
constexpr double kMinValidFrameTime = 1e-6;
}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::FrameBegin(DWORD, DWORD) { return S_OK; }

// Called by the host after each rendered frame; answers E_FAIL in every case.
HRESULT STDMETHODCALLTYPE CVantor::FrameEnd(DWORD, DWORD) {
    if (m_pHostViewport) {
        double dTime1 = 0.0;
        BOOL bNoSample = FALSE;
        (void)m_pHostViewport->GetFrameTimes(&dTime1, &m_dFrameTime, &bNoSample);
        // A host that fails and writes nothing leaves the setting as it was.
        float fRender = m_fRenderSetting;
        (void)m_pHostViewport->GetRenderSetting(&fRender);

        // A NaN or infinite time would reach the motion factors and the host camera.
        // Both comparisons are evaluated and both fields stored (a field stored
        // with its own value is unchanged), so a frame takes no branch here.
        double t = m_dFrameTime;
        const bool bValid = (t >= kMinValidFrameTime) & (t <= DBL_MAX);
        t = bValid ? t : m_dLastValidFrameTime;
        m_dFrameTime = t;
        m_dLastValidFrameTime = t;

        // A new render setting changes the cost of a frame: the old samples no longer count.
        if (!(fRender == m_fRenderSetting)) m_sFrameSampleIndex = -1;
        m_fRenderSetting = fRender;

        if (!bNoSample || m_bForceFramerateSample) AddFrameSample(t);
    }
    // The frame has painted over the rubber band: draw it again.
    if (m_bZoomAreaShown) DrawZoomAreaRect(m_hZoomAreaWnd, m_iZoomAreaOrigY, m_iZoomAreaOrigX, m_iZoomAreaNewY, m_iZoomAreaNewX);
    return E_FAIL;
}

void CVantor::AddFrameSample(double t) {
    if (m_sFrameSampleIndex >= 0 && m_pdFrameSamples) {
        m_pdFrameSamples[m_sFrameSampleIndex] = t;
        // The index is below the window size, so wrapping at the end is the
        // modulo without a division on every frame.
        const INT iNext = m_sFrameSampleIndex + 1;
        m_sFrameSampleIndex = static_cast<int16_t>(iNext < m_iFramerateSampleSize ? iNext : 0);
        return;
    }
    // Restart: the whole window takes the first sample, so the mean is valid at once.
    if (m_iFramerateSampleSize < 1) return;
    std::free(m_pdFrameSamples);
    m_pdFrameSamples = static_cast<double*>(std::malloc(static_cast<size_t>(m_iFramerateSampleSize) * sizeof(double)));
    if (!m_pdFrameSamples) {
        // Out of memory: stay restarting; the mean is the last frame time until a later sample succeeds.
        m_sFrameSampleIndex = -1;
        return;
    }
    for (INT i = 0; i < m_iFramerateSampleSize; ++i) m_pdFrameSamples[i] = t;
    m_sFrameSampleIndex = static_cast<int16_t>(1 % m_iFramerateSampleSize);
}

double CVantor::GetAverageFrameTime() {
    if (m_sFrameSampleIndex < 0 || !m_pdFrameSamples) return m_dFrameTime;
    double dSum = 0.0;
    for (INT i = 0; i < m_iFramerateSampleSize; ++i) dSum += m_pdFrameSamples[i];
    return dSum / m_iFramerateSampleSize;
}

HRESULT CVantor::RegisterFrameListener() {
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostListenerList> pList;
    VANTOR_RETURN_IF_FAILED(m_pHostView.As(pList));
    ComPtr<IHostFrameListener> pListener;
    VANTOR_RETURN_IF_FAILED(QueryTo(this, pListener));
    VANTOR_RETURN_IF_FAILED(pList->AddListener(pListener.Get()));
    m_bFrameListenerRegistered = true;
    return S_OK;
}

// The caller clears m_bFrameListenerRegistered.
HRESULT CVantor::UnregisterFrameListener() {
    if (!m_bFrameListenerRegistered || !m_pHostView) return S_OK;
    ComPtr<IHostListenerList> pList;
    ComPtr<IHostFrameListener> pListener;
    if (SUCCEEDED(m_pHostView.As(pList)) && SUCCEEDED(QueryTo(this, pListener))) (void)pList->RemoveListener(pListener.Get());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::Draw(LONG bFinal, LONG bImmediate, LONG bNotifyDMSinks) {
    VANTOR_RECORD(kRec_IVantor_Draw, bFinal, bImmediate, bNotifyDMSinks);
    if (!m_pHostView) return E_FAIL;
    // Bit 0: interim frame; bit 1: draw at once.
    LONG lFlags = bFinal ? 0 : 1;
    if (bImmediate) lFlags += 2;
    if (m_pHostViewport) (void)m_pHostViewport->SetNotifyDMSinks(bNotifyDMSinks);
    (void)m_pHostView->Redraw(lFlags);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::MotionStarting() {
    VANTOR_RECORD(kRec_IVantor_MotionStarting);
    StopGestureMotion();
    m_bZoomResync = 1;
    return S_OK;
}
