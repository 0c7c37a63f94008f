// The host's overlay as a controller sees it: elements drawn over the view,
// made, shaped, shown and deleted by id (the view's size: object/ViewAccess.h). The
// object implements it over the bound view for the length of one method call
// (object/HostOverlayAccess.h); a controller's tests give it an overlay in
// memory. Results are those of the host call behind each operation.
#pragma once

#include "vantor/host.h"

class IOverlayAccess {
public:
    // The view's overlay, asked of the host once per access: E_FAIL while no
    // view is bound, else the host's answer. SetElementVisible needs only this.
    virtual HRESULT OpenOverlay() = 0;
    // The overlay's graphics, asked once per access after the overlay: the
    // first failure, E_FAIL when the host succeeds without handing one out.
    // The element calls below other than SetElementVisible need it.
    virtual HRESULT OpenGraphics() = 0;
    // pDesc's points are copied by the host before the call returns.
    virtual HRESULT CreateElement(const HostOverlayElementDesc& desc, DWORD* pdwElement) = 0;
    virtual HRESULT DeleteElement(DWORD dwElement) = 0;
    virtual HRESULT SetElementFloat(DWORD dwElement, DWORD dwAttribute, float fValue) = 0;
    virtual HRESULT SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount, const float* pValues) = 0;
    virtual HRESULT SetElementVisible(DWORD dwElement, LONG bVisible) = 0;

protected:
    ~IOverlayAccess() = default;
};
