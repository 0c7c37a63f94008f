// Reading a camera's frame: the fetch nearly every camera move starts with.
#pragma once

#include "vantor/ComPtr.h"
#include "vantor/host.h"

// The frame of pCamera, or null. The host's status is not looked at: callers
// that only need a frame treat "none" as the one failure.
inline vantor::ComPtr<IHostCameraFrame> CameraFrameOf(IHostCamera* pCamera) {
    vantor::ComPtr<IHostCameraFrame> pFrame;
    (void)pCamera->GetFrame(&pFrame);
    return pFrame;
}

// The frame of pCamera into *ppFrame (an empty ComPtr's address): the host's
// failure as it came, E_FAIL when it succeeded without a frame, otherwise the
// host's own success code.
inline HRESULT ReadCameraFrame(IHostCamera* pCamera, IHostCameraFrame** ppFrame) {
    HRESULT hr = pCamera->GetFrame(ppFrame);
    if (SUCCEEDED(hr) && !*ppFrame) hr = E_FAIL;
    return hr;
}
