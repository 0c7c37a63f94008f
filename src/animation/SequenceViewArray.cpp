// CSequenceViewArray: the owning snapshot list of the view sequence.
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "animation/SequenceViewArray.h"
#include "object/VantorArray.h"

CSequenceViewArray::~CSequenceViewArray() {
    for (LONG i = 0; i < m_nCount; ++i) m_ppData[i].~CameraSnapshot();
    ::operator delete(m_ppData);
}

HRESULT CSequenceViewArray::Reserve(int64_t nNeeded) noexcept {
    if (nNeeded <= m_nCapacity) return S_OK;
    const LONG nNew = GrownCapacity(m_nCapacity, nNeeded, sizeof(CameraSnapshot));
    if (nNew == 0) return E_OUTOFMEMORY;
    void* pRaw = ::operator new(static_cast<size_t>(nNew) * sizeof(CameraSnapshot), std::nothrow);
    if (!pRaw) return E_OUTOFMEMORY;
    CameraSnapshot* pNew = static_cast<CameraSnapshot*>(pRaw);
    // Moving a ComPtr cannot fail, so the references change storage all at once.
    for (LONG i = 0; i < m_nCount; ++i) {
        new (pNew + i) CameraSnapshot(std::move(m_ppData[i]));
        m_ppData[i].~CameraSnapshot();
    }
    ::operator delete(m_ppData);
    m_ppData = pNew;
    m_nCapacity = nNew;
    return S_OK;
}

HRESULT CSequenceViewArray::Append(IHostCameraState* pItem) noexcept {
    if (!pItem) return E_POINTER;
    // The reference is taken before the storage moves, so that an element of this
    // array can be appended; it is given back if the storage cannot grow.
    CameraSnapshot pRef(pItem);
    if (m_nCount == m_nCapacity) {
        const HRESULT hr = Reserve(static_cast<int64_t>(m_nCount) + 1);
        if (FAILED(hr)) return hr;
    }
    new (m_ppData + m_nCount) CameraSnapshot(std::move(pRef));
    ++m_nCount;
    return S_OK;
}
