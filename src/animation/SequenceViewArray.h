// CSequenceViewArray: the owning snapshot list of the view history.
#pragma once

#include <cstdint>

#include "vantor/ComPtr.h"
#include "vantor/host.h"

// An owning reference to a host camera-state object made by its Clone.
typedef vantor::ComPtr<IHostCameraState> CameraSnapshot;

// Growable array of owning snapshot references (view sequence).
class CSequenceViewArray {
public:
    CSequenceViewArray() noexcept = default;
    CSequenceViewArray(const CSequenceViewArray&) = delete;
    CSequenceViewArray& operator=(const CSequenceViewArray&) = delete;
    ~CSequenceViewArray();

    LONG GetCount() const noexcept { return m_nCount; }
    LONG GetCapacity() const noexcept { return m_nCapacity; }
    IHostCameraState* Element(LONG i) const noexcept { return m_ppData[i].Get(); }
    // Takes a new reference to pItem before the storage moves, so an element of
    // the array itself may be appended. E_OUTOFMEMORY leaves the array unchanged.
    HRESULT Append(IHostCameraState* pItem) noexcept;
    // Grows the storage, by the growth rule of Append, until nNeeded entries fit,
    // so that several appends can be made all or none. E_OUTOFMEMORY leaves the
    // array unchanged.
    HRESULT Reserve(int64_t nNeeded) noexcept;

private:
    CameraSnapshot* m_ppData = nullptr;
    LONG m_nCount = 0;
    LONG m_nCapacity = 0;
};
