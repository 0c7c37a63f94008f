// The COM side of the input recorder: StartRecording and StopRecording check
// their arguments and forward to the record controller. They are not recorded
// themselves: a log never starts or stops another.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::StartRecording(const char* pszPath) {
    if (!pszPath) return E_POINTER;
    if (!*pszPath) return E_INVALIDARG;
    return m_recorder.Start(pszPath);
}

HRESULT STDMETHODCALLTYPE CVantor::StopRecording() { return m_recorder.Stop(); }

void CVantor::StopRecordingAtRelease() { (void)m_recorder.Stop(); }
