// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::FrameBegin(DWORD, DWORD) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::FrameEnd(DWORD, DWORD) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::Draw(LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::MotionStarting() { return E_NOTIMPL; }
double CVantor::GetAverageFrameTime() { return m_dFrameTime; }
void CVantor::AddFrameSample(double) {}
HRESULT CVantor::RegisterFrameListener() { return E_NOTIMPL; }
HRESULT CVantor::UnregisterFrameListener() { return E_NOTIMPL; }
