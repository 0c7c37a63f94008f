/*
 * Keeps at most one heap-allocated recorder, owned by m_pRecorder from a successful Start until
 * Stop.
 */
#include "record/RecordController.h"

#include <new>

HRESULT CRecordController::Start(const char* pszPath) noexcept {
    CInputRecorder* pNew = new (std::nothrow) CInputRecorder;
    if (!pNew) return E_OUTOFMEMORY;
    const HRESULT hr = pNew->Open(pszPath);
    if (FAILED(hr)) {
        delete pNew;
        return hr;
    }
    (void)Stop();
    m_pRecorder = pNew;
    return S_OK;
}

HRESULT CRecordController::Stop() noexcept {
    if (!m_pRecorder) return S_FALSE;
    CInputRecorder* p = m_pRecorder;
    // Cleared before Close, so Recording() is already false while the log is being closed.
    m_pRecorder = nullptr;
    const HRESULT hr = p->Close();
    delete p;
    return hr;
}
