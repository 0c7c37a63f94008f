// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::InterpolateCameraSetup() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::InterpolateCamera() { return E_NOTIMPL; }
void CVantor::RunAnimationLoop(IHostCamera*, IHostCameraState*, IHostCameraState*, LONG) {}
