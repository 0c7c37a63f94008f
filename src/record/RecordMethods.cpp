// StartRecording and StopRecording: the object's side of the input recorder.
#include <new>

#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::StartRecording(const char* pszPath) {
    if (!pszPath) return E_POINTER;
    if (!*pszPath) return E_INVALIDARG;
    // The new log is opened before the running one is closed: a path that cannot
    // be opened leaves the running recording as it was.
    CInputRecorder* pNew = new (std::nothrow) CInputRecorder;
    if (!pNew) return E_OUTOFMEMORY;
    const HRESULT hr = pNew->Open(pszPath);
    if (FAILED(hr)) {
        delete pNew;
        return hr;
    }
    StopRecordingAtRelease();
    m_pRecorder = pNew;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::StopRecording() {
    if (!m_pRecorder) return S_FALSE;
    CInputRecorder* p = m_pRecorder;
    m_pRecorder = nullptr;
    const HRESULT hr = p->Close();
    delete p;
    return hr;
}

void CVantor::StopRecordingAtRelease() { (void)StopRecording(); }
