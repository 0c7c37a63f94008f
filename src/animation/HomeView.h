// The home view: a stored view to go back to. While none is stored, going home
// frames the whole scene (the object's ViewAll). The view is a snapshot of the
// host's camera state and belongs to that host's camera: a new binding drops it.
#pragma once

#include "animation/SequenceViewArray.h"
#include "animation/TransitionController.h"
#include "object/CameraStateAccess.h"

class CHomeView {
public:
    bool Stored() const noexcept { return static_cast<bool>(m_pView); }
    // Stores the view's camera state; E_FAIL (the old home kept) without a view or a snapshot.
    HRESULT Set(ICameraStateAccess& host);
    void Reset() noexcept { m_pView.Reset(); }
    // Goes to the stored view (Stored() is true): at once, or animated while the
    // transitions are on.
    HRESULT Go(ICameraStateAccess& host, CTransitionController& transition);

private:
    CameraSnapshot m_pView;
};
