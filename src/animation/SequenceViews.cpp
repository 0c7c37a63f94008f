// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::SetSequenceView() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::NumSequenceViews(INT*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::SequenceView(INT*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::PreviousView() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::NextView() { return E_NOTIMPL; }
HRESULT CVantor::AnimateToView(IHostCameraState*) { return E_NOTIMPL; }
HRESULT CVantor::ApplyView(IHostCameraState*) { return E_NOTIMPL; }
