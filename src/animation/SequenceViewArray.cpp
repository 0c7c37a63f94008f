// CSequenceViewArray: the owning snapshot list of the view sequence.
#include <cstdlib>

#include "object/Vantor.h"

CSequenceViewArray::~CSequenceViewArray() {
    for (LONG i = 0; i < m_nCount; ++i) m_ppData[i]->Release();
    std::free(m_ppData);
}

HRESULT CSequenceViewArray::Append(IHostCameraState* pItem) noexcept {
    if (!pItem) return E_INVALIDARG;
    if (m_nCount == m_nCapacity) {
        constexpr int64_t kMax = 0x7FFFFFFF;
        int64_t nNeeded = static_cast<int64_t>(m_nCount) + 1;
        if (nNeeded > kMax) return E_OUTOFMEMORY;
        int64_t nNew = static_cast<int64_t>(m_nCapacity) * 2;
        if (nNew < nNeeded) nNew = nNeeded;
        if (nNew > kMax) nNew = kMax;
        // The new reference is taken before the storage moves, so that an element of
        // this array can be appended; it is given back if the storage cannot grow.
        pItem->AddRef();
        void* p = std::realloc(m_ppData, static_cast<size_t>(nNew) * sizeof(IHostCameraState*));
        if (!p) {
            pItem->Release();
            return E_OUTOFMEMORY;
        }
        m_ppData = static_cast<IHostCameraState**>(p);
        m_nCapacity = static_cast<LONG>(nNew);
    } else {
        pItem->AddRef();
    }
    m_ppData[m_nCount++] = pItem;
    return S_OK;
}
